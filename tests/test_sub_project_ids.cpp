// Sub-project ids hold neither "_" nor ",", the separators of the sub-project amount texts: the
// host refuses such ids where sub-projects are made, so that every amount text reads back as it
// was written.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "commands/CBillAmountModifyCmd.h"
#include "standin/batch_model.h"
#include "standin/sub_project_ids.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"

namespace {

using host::HostNode;
using ZjFrondEx::data::CObject;

// Opens the saved text of the bill amount command to the test.
class OpenBillCmd : public CBillAmountModifyCmd {
public:
    // The tests call the text methods directly and never execute the command, so the record for
    // the name field only fills the constructor's parameter and its value plays no part in the
    // results.
    OpenBillCmd(frond::parallel::IParallelNode* bill)
        : CBillAmountModifyCmd(bill, {}, ZjFrondEx::cmd::ModifyDataValue(3, L"", L"名称"), false) {}
    using CBillAmountModifyCmd::m_strSaved;
    using CBillAmountModifyCmd::ReSetBillPrjAmount;
    using CBillAmountModifyCmd::SetPcSubPrjBillAmount;
};

class SubProjectIdTest : public vxtest::HostTest {};

}  // namespace

// Each id goes through the model's own factory. A hyphen is allowed because it separates nothing
// in the amount texts, while a lone "_" is refused like one inside a longer id.
TEST_F(SubProjectIdTest, TheModelRefusesIdsWithTheTextSeparators) {
    struct Case {
        const wchar_t* id;
        bool refused;
    } cases[] = {{L"S1", false}, {L"一期-2", false}, {L"S_1", true},
                 {L"S,1", true}, {L"_", true},       {L"S1,S2_3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(vxtest::U8(std::wstring(c.id)));
        if (!c.refused) {
            EXPECT_NE(Model().NewSubProject(c.id), nullptr);
            continue;
        }
        // Counted before the call, so that a node registered ahead of the id check would show up
        // as a difference after the exception.
        size_t nodes = Model().Nodes().size();
        try {
            Model().NewSubProject(c.id);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "子工程编号“" + vxtest::U8(std::wstring(c.id)) +
                                                 "”含有“_”或“,”，子工程数量无法区分");
        }
        EXPECT_EQ(Model().Nodes().size(), nodes) << "nothing is made";
    }
}

TEST_F(SubProjectIdTest, TheEstimateLoaderNamesTheRefusedIdAndItsPlace) {
    // The text is a single line, so the expected column 76 is the opening quote of "S_1", counted
    // from 1.
    const char* text =
        R"({"id": "P1", "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S_1"}]}})";
    try {
        vxhost::LoadEstimate(text, "b.json");
        ADD_FAILURE() << "not refused";
    } catch (const vxhost::EstimateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "b.json:1:76: batch.subProjects[0].subId: 子工程编号“S_1”含有“_”或“,”，"
                  "子工程数量无法区分");
    }
    // The refused id sits deep inside the batch part, yet the whole project must be absent: a
    // failed load leaves no half-built P1 behind.
    EXPECT_EQ(Model().FindProject(L"P1"), nullptr);
}

// The bill amount command's saved text of every sub-project amount reads back into the same
// values.
TEST_F(SubProjectIdTest, TheBillAmountTextOfEverySubProjectReadsBack) {
    host::HostProject& p = Project();
    HostNode* bill = Add(Add(p.itemRoot, 2, L"pi"), 3, L"B");
    host::PcModel& batch = host::MakeBatchModel(p);
    // The insertion order matters, because the expected text below lists the amounts in this
    // order.
    for (const wchar_t* id : {L"S1", L"一期", L"S-3"})
        p.batchRoot->InsertChild(p.batchRoot->GetChildCount(), Model().NewSubProject(id));
    host::ValueTable* table = batch.TableOf(bill);
    table->Put(L"S1", L"数量", CObject(1.5));
    table->Put(L"一期", L"数量", CObject(2.0));
    table->Put(L"S-3", L"数量", CObject(-4.25));
    OpenBillCmd command(bill);
    command.SetPcSubPrjBillAmount(bill);
    // In "S-3_-4.25" the hyphen occurs both in the id and as the sign, and "_" alone marks where
    // the amount begins.
    EXPECT_EQ(vxtest::U8(command.m_strSaved), "S1_1.5,一期_2,S-3_-4.25");
    std::string values = vxtest::U8(host::DescribeBatchValues(p));
    // Zeroing the amounts first makes the comparison meaningful: a restore that did nothing would
    // leave 0 instead of 1.5, 2 and -4.25.
    for (const wchar_t* id : {L"S1", L"一期", L"S-3"}) table->Put(id, L"数量", CObject(0.0));
    command.ReSetBillPrjAmount(bill, command.m_strSaved);
    EXPECT_EQ(vxtest::U8(host::DescribeBatchValues(p)), values);
}
