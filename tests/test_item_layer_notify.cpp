// The item layer modify notify: a bill's sub-project quantities copied into the batch model after
// the host's project-item modify command, and the sub-project amount texts it reads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/sub_prj_amount_text.h"
#include "frame/object_creator.h"
#include "frond/convert.h"
#include "notify/CVxPwModifyItemLayerCmdNotify.h"
#include "standin/batch_model.h"
#include "standin/project_item_commands.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// Runs the host's project-item modify command with the notify attached and checks which
// sub-project amounts reach the bill's table in the batch model. SetUp builds the project and the
// table, then Attach makes a fresh command manager and a notify listening to it. Modify sends a
// text through that manager, and Amounts reads the table back with the kind of each value. Undo
// and redo go through the same manager, so the notify's writes must follow the command. The last
// two tests check the text format alone, without a host.
constexpr const wchar_t* kKey = L"solvane.ui.CmdNotify.ModifyItemLayerCmd";
constexpr const wchar_t* kQuantities = L"子工程数量";

// An industry-batch bill project: pi(2) ─ B(3); sub-projects S1, S2, S3; B holds S1 3.0 and S2 2
// (an integer), nothing for S3.
class ItemLayerTest : public vxtest::HostTest {
public:
    void SetUp() override {
        HostTest::SetUp();
        host::HostProject& p = Project();
        p.page.Set(L"批次工程模式", L"行业批次清单");
        pi = Add(p.itemRoot, 2, L"pi");
        bill = Add(pi, 3, L"B");
        host::PcModel& batch = host::MakeBatchModel(p);
        for (const wchar_t* id : {L"S1", L"S2", L"S3"})
            p.batchRoot->InsertChild(p.batchRoot->GetChildCount(), Model().NewSubProject(id));
        table = batch.TableOf(bill);
        table->Put(L"S1", L"数量", CObject(3.0));
        // The integer tells an untouched value from a copied one: left alone it reads "2#i", while
        // the notify stores doubles, so a copied 2 would read "2#d".
        table->Put(L"S2", L"数量", CObject(2));
        Attach(L"P1");
    }
    // The manager goes before the notify attached to it, and the host goes last. Two tests call
    // this and SetUp by hand for each case, so the pair must always leave a complete fixture.
    void TearDown() override {
        manager.reset();
        observer.reset();
        HostTest::TearDown();
    }
    // Replaces both manager and notify, so commands run earlier can no longer be undone. A test
    // calls it again to attach with another project id.
    void Attach(const wchar_t* projectId) {
        manager = std::make_unique<host::HostCommandManager>();
        notify = vxtest::AttachObserver<CVxPwModifyItemLayerCmdNotify>(observer, kKey, *manager,
                                                                       projectId);
    }
    // The host's project-item modify command writing the text into the node's quantities.
    bool Modify(IParallelNode* node, const wchar_t* text) {
        CSimpleArray<ModifyDataValue> records;
        records.Add(ModifyDataValue(3, text, kQuantities));
        return manager->Execute(new host::CModifyProjectItemCmd(node, records));
    }
    host::HostProject& P1() { return Project(); }
    // The amounts of S1, S2, S3 with their kinds ("3#d", "2#i", "-" for none).
    std::vector<std::string> Amounts() {
        std::vector<std::string> out;
        for (const wchar_t* id : {L"S1", L"S2", L"S3"}) {
            // A null pointer means that the table holds no amount for that sub-project, which is
            // different from a stored 0.
            CObject* v = table->GetValue(id, L"数量");
            out.push_back(!v ? "-"
                             : vxtest::U8(v->ToString()) +
                                   (v->GetKind() == CObject::Kind::Double ? "#d"
                                    : v->GetKind() == CObject::Kind::Int  ? "#i"
                                                                          : "#t"));
        }
        return out;
    }

    std::unique_ptr<host::HostCommandManager> manager;
    std::unique_ptr<sof::framework::IObject> observer;
    // Does not own its object and is stale after TearDown until Attach sets it again.
    CVxPwModifyItemLayerCmdNotify* notify = nullptr;
    HostNode *pi = nullptr, *bill = nullptr;
    host::ValueTable* table = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(ItemLayerTest, EachWellFormedEntryStoresItsAmountForItsSubProject) {
    // The text is split at commas and each entry at underscores; an entry counts only with exactly
    // two parts. So "S1_1_2" and a bare "S1" are skipped while their neighbours are still stored.
    // Of repeated entries the last wins: "S1_1,S1_5" leaves 5. An amount must be a finite number
    // as a whole: "100m" is not read as 100, and "1e999" is too large for a double.
    struct Case {
        const wchar_t* text;
        Strings amounts;
    } cases[] = {
        {L"S1_12.5,S2_3", {"12.5#d", "3#d", "-"}},
        {L"", {"3#d", "2#i", "-"}},
        {L"S3_4", {"3#d", "2#i", "4#d"}},
        {L"S1_1_2,S2_4", {"3#d", "4#d", "-"}},
        {L"S1,S3_4", {"3#d", "2#i", "4#d"}},
        {L"S1_7,,S2_8,", {"7#d", "8#d", "-"}},
        {L"S1_1,S1_5", {"5#d", "2#i", "-"}},
        // An amount that is no number keeps what is stored, or stores nothing.
        {L"S1_abc,S3_abc", {"3#d", "2#i", "-"}},
        {L"S1_100m,S3_", {"3#d", "2#i", "-"}},
        {L"S2_nan,S3_1e999", {"3#d", "2#i", "-"}},
        {L"S2_-1.5", {"3#d", "-1.5#d", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vxtest::U8(std::wstring(c.text)));
        // Each case needs the stored 3.0 and 2 again, or the amounts of the case before would show
        // through.
        TearDown();
        SetUp();
        ASSERT_TRUE(Modify(bill, c.text));
        EXPECT_EQ(Amounts(), c.amounts);
    }
}

TEST_F(ItemLayerTest, OtherCommandsNodesAndProjectsAreLeftAlone) {
    struct Case {
        const char* name;
        // Takes the fixture as ItemLayerTest&, which is why the fixture's members are public:
        // protected ones could not be reached through a base reference from the test's own class.
        std::function<bool(ItemLayerTest&)> run;
    } cases[] = {
        {"another command",
         [](ItemLayerTest& t) {
             // Node, field and text are those of a change that would be copied; only the type of
             // the command differs.
             return t.manager->Execute(
                 new ZjFrondEx::cmd::CModifyCmd(t.bill, ModifyDataValue(3, L"S1_9", kQuantities)));
         }},
        {"a focus node that is no bill", [](ItemLayerTest& t) { return t.Modify(t.pi, L"S1_9"); }},
        {"not an industry-batch bill project",
         [](ItemLayerTest& t) {
             // The page changes after the notify was attached, so the kind of project has to be
             // looked at when the command runs.
             t.P1().page.Set(L"批次工程模式", L"框招批次清单");
             return t.Modify(t.bill, L"S1_9");
         }},
        {"no project id",
         [](ItemLayerTest& t) {
             t.Attach(L"");
             return t.Modify(t.bill, L"S1_9");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(c.run(*this));
        EXPECT_EQ(Amounts(), (Strings{"3#d", "2#i", "-"}));
        // Amounts alone would miss a write that stores an equal value again.
        EXPECT_EQ(Model().CallCount(L"SetValue"), 0);
    }
}

TEST_F(ItemLayerTest, UndoGivesBackTheBatchValuesExactlyAndRedoWritesThemAgain) {
    std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(Modify(bill, L"S1_12.5,S2_1,S3_4"));
    std::string after = vxtest::SnapshotAll();
    EXPECT_EQ(Amounts(), (Strings{"12.5#d", "1#d", "4#d"}));
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_EQ(Amounts(), (Strings{"3#d", "2#i", "-"})) << "S3 had none and has none again";
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), after);
    // A second undo shows that the redo recorded the old values anew.
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(ItemLayerTest, ACommandThatWritesNothingKeepsNothing) {
    ASSERT_TRUE(Modify(bill, L"S1,x"));
    // Nested commands are looked up by the host command they belong to. Both entries of "S1,x"
    // have a single part, so nothing was written and there is nothing to undo.
    EXPECT_EQ(notify->TEST_NestedManager(manager->GetLastCommand()), nullptr);
    ASSERT_TRUE(Modify(bill, L"S1_1"));
    EXPECT_NE(notify->TEST_NestedManager(manager->GetLastCommand()), nullptr);
}

// The text is split once; it gives the entries that reading it entry by entry with the host's
// word reader gives.
TEST(SubPrjAmountText, SplitOnceReadsTheEntriesTheWordReaderReads) {
    for (const wchar_t* text :
         {L"", L"S1_1", L"S1_1,S2_2", L"S1_1,,S2_2,", L",", L"S1__5,S2_", L"_,S1_x_,S2_2.5"}) {
        SCOPED_TRACE(vxtest::U8(std::wstring(text)));
        std::vector<std::pair<std::string, std::string>> byWord;
        int count = frond::commkit::CStringToolkit::CountWord(text, L',');
        // The word reader counts from 1, so the last word is number count itself.
        for (int n = 1; n <= count; ++n) {
            CVxList<CStringW> parts;
            ZjFrondEx::commkit::CStringFunctor::Split(
                frond::commkit::CStringToolkit::ReadWord(text, n, L','), L"_", parts);
            if (parts.GetCount() == 2)
                byWord.emplace_back(vxtest::U8(parts[0]), vxtest::U8(parts[1]));
        }
        std::vector<std::pair<std::string, std::string>> once;
        for (const vxpw::SubPrjAmountEntry& e : vxpw::ReadSubPrjAmounts(text))
            once.emplace_back(vxtest::U8(e.subPrjId), vxtest::U8(e.amount));
        // Both sides are ordered lists, so the order of entries and any repeated ones must agree
        // too.
        EXPECT_EQ(once, byWord);
    }
}

TEST(SubPrjAmountText, WrittenEntriesReadBack) {
    CStringW text;
    vxpw::AppendSubPrjAmount(text, L"S1", 12.5);
    // A third has no finite decimal form: the text keeps ten decimals, so the amount read back is
    // close to the double but not equal to it.
    vxpw::AppendSubPrjAmount(text, L"S2", 1.0 / 3);
    EXPECT_EQ(vxtest::U8(text), "S1_12.5,S2_0.3333333333");
    std::vector<vxpw::SubPrjAmountEntry> read = vxpw::ReadSubPrjAmounts(text);
    // Stops the test here if an entry is missing, since the next lines index read[1].
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(vxtest::U8(read[1].subPrjId), "S2");
    EXPECT_EQ(vxtest::U8(read[1].amount), "0.3333333333");
}
