// The host program with batch projects: the estimate's batch values, the scheme item and bill
// steps, batch values in show, change lines and expectations, generated batch projects.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "tests/session_test.h"
#include "vxhost/cli.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/session.h"

namespace {

using host::HostNode;
using vxhost::EstimateError;
using vxhost::LoadEstimate;
using ZjFrondEx::data::CObject;

// Checks batch values, the amounts a bill holds for each sub-project, through their whole use in
// the session: loading, error messages, show, the bill and scheme steps, expectations, undo and
// generated projects. Most tests load the estimate below, run steps through the session and
// compare the printed lines; the parameterised suite calls the loader directly with broken input.
// The amounts are chosen to add up: B1 has 150, shared as 100 in S1 and 50 in S2, so a change to
// one share can be followed into the bill's total.
const char* const kBatchEstimate = R"({"id": "P1", "items": [
  {"id": "I1", "type": 2, "fields": {"专业类型": "电缆线路工程"}, "children": [
    {"id": "B1", "type": 3, "fields": {"单位": "m", "数量": 150.0, "含量": "150", "计算式": "含量"},
     "children": [
      {"id": "W1", "type": 5, "fields": {"含量": "2", "关联父级量": "1", "计算式": "含量*父级量",
                                         "数量": 300.0},
       "children": [{"id": "W2", "type": 5, "fields": {"含量": "0.5", "计算式": "含量*父级量",
                                                       "数量": 150.0}}]}]},
    {"id": "B2", "type": 3}]}],
 "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1"},
                           {"id": "SP2", "type": 770, "subId": "S2"}],
           "values": {"B1": {"S1": {"数量": 100.0, "备注": "一期"}, "S2": {"数量": 50}}}}})";

// Loading is left to each test instead of SetUp, so that the test of generated projects can load
// its own estimate.
class VxhostBatchTest : public vxtest::SessionTest {
protected:
    void Load(const char* text = kBatchEstimate) { SessionTest::Load(text, nullptr, "b.json"); }
    // Only for use after a batch estimate is loaded: the model found for P1 is dereferenced
    // without a check, and without batch data there is none.
    host::ValueTable* Table(const wchar_t* bill) {
        return host::FindBatchModel(L"P1")->TableOf(Node(bill));
    }
};

struct BadCase {
    const char* name;
    // Pasted unquoted into the JSON text, so it may also be something other than an object, as in
    // ListForValues.
    const char* values;   // the "values" object
    const char* message;  // after "bad.json:"
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class VxhostBatchValueErrors : public vxtest::HostTest,
                               public ::testing::WithParamInterface<BadCase> {};

}  // namespace

TEST_F(VxhostBatchTest, BatchValuesLoadWithTheirKindsIntoEveryBillsTable) {
    Load();
    host::PcModel* model = host::FindBatchModel(L"P1");
    ASSERT_NE(model, nullptr);
    // B2 is given no values in the estimate but still has a table, which is checked to be empty
    // below.
    EXPECT_EQ(model->Tables().size(), 2u);  // B1 and B2, enrolled with the model
    // The way a number is written decides its kind: 100.0 loads as a double, 50 as an integer.
    EXPECT_EQ(Table(L"B1")->GetValue(L"S1", L"数量")->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(Table(L"B1")->GetValue(L"S2", L"数量")->GetKind(), CObject::Kind::Int);
    EXPECT_EQ(vxtest::U8(Table(L"B1")->GetValue(L"S1", L"备注")->ToString()), "一期");
    EXPECT_TRUE(Table(L"B2")->Values().empty());
    // Loading journals nothing and records no call.
    EXPECT_EQ(Model().CallCount(L"SetValue"), 0);
}

TEST_P(VxhostBatchValueErrors, NameThePlaceAndLeaveTheModelAsItWas) {
    const BadCase& c = GetParam();
    // The line breaks put "values" at the start of the third line, so each message begins with 3.
    // The ten characters of the key, colon and space come first, which makes column 11 the start
    // of the inserted value. Columns count characters, not UTF-8 bytes: the null in NullValue is
    // at 32 although 数量 stands before it.
    const std::string text =
        std::string(
            "{\"id\": \"P1\", \"items\": [{\"id\": \"B1\", \"type\": 3}, {\"id\": \"W1\", "
            "\"type\": 5}],\n\"batch\": {\"subProjects\": [{\"id\": \"SP1\", \"type\": "
            "770, \"subId\": \"S1\"}],\n\"values\": ") +
        c.values + "}}";
    try {
        LoadEstimate(text, "bad.json");
        // Without this a load that wrongly succeeds would skip the catch block and its message
        // check.
        FAIL() << "no error";
    } catch (const EstimateError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("bad.json:") + c.message);
    }
    // A failed load must register neither the project nor its batch model.
    EXPECT_TRUE(Model().Projects().empty());
    EXPECT_EQ(host::FindBatchModel(L"P1"), nullptr);
}

// The position given is that of the offending value, not of its key: in RepeatedKey column 41 is
// the second 2. The names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, VxhostBatchValueErrors,
    ::testing::Values(
        BadCase{"NotABill", R"({"W1": {"S1": {"数量": 1}}})",
                "3:18: batch.values.W1: only a bill item (type 3) of the item tree has batch "
                "values"},
        BadCase{"UnknownBill", R"({"B9": {"S1": {"数量": 1}}})",
                "3:18: batch.values.B9: \"B9\" names no node of the file"},
        BadCase{"UnknownSubProject", R"({"B1": {"S7": {"数量": 1}}})",
                "3:25: batch.values.B1.S7: \"S7\" names no sub-project of the file (a \"subId\")"},
        BadCase{"NullValue", R"({"B1": {"S1": {"数量": null}}})",
                "3:32: batch.values.B1.S1.数量: expected a text or a number"},
        BadCase{"ListForSubProject", R"({"B1": {"S1": [1]}})",
                "3:25: batch.values.B1.S1: expected an object of field values"},
        BadCase{"NumberForBill", R"({"B1": 3})",
                "3:18: batch.values.B1: expected an object of sub-project ids, each an object of "
                "field values"},
        BadCase{"RepeatedKey", R"({"B1": {"S1": {"数量": 1, "数量": 2}}})",
                "3:41: batch.values.B1.S1.数量: repeated key"},
        BadCase{"ListForValues", "[]",
                "3:11: batch.values: expected an object of bill ids, each an object of "
                "sub-project ids, each an object of field values"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(VxhostBatchTest, ShowPrintsTheBatchValuesOfBillsAndSubProjects) {
    Load();
    const std::string bill = Step("show B1");
    EXPECT_NE(bill.find("    batch values:\n"
                        "      S1: 备注 = 一期 (text), 数量 = 100 (double)\n"
                        "      S2: 数量 = 50 (integer)\n"),
              std::string::npos)
        << bill;
    EXPECT_NE(Step("show B2").find("    batch values: none\n"), std::string::npos);
    // The same values seen from the other side: the step takes the node id SP2, while the values
    // are stored under its subId S2.
    EXPECT_NE(Step("show SP2").find("    batch values:\n      B1: 数量 = 50 (integer)\n"),
              std::string::npos);
    EXPECT_EQ(Step("show W1").find("batch values"), std::string::npos);
}

TEST_F(VxhostBatchTest, BillStepsPrintValueChangesAndExpectationsReadValues) {
    Load();
    // The formula gives S1 120, and with the 50 of S2 the bill's total becomes 170. The whole
    // output is compared, so any further change line would fail the test.
    EXPECT_EQ(Step("bill B1 S1 计算式 2*60"),
              "  B1  数量: 150 → 170\n"
              "  B1  含量: 150 → 170\n"
              "  B1  [S1] 数量: 100 → 120\n");
    Step("expect B1 @S1 数量 120");
    Step("expect B1 @S9 数量 \"\"");
    // A wrong value and a malformed step throw different types: this one reads the value and finds
    // 50, the next one lacks the @ and is not understood.
    EXPECT_THROW(Step("expect B1 @S2 数量 51"), vxhost::ExpectationFailed);
    EXPECT_THROW(Step("expect B1 S2 数量 50"), vxhost::SessionError);  // no @
    const std::string undone = Step("undo");
    EXPECT_NE(undone.find("  B1  [S1] 数量: 120 → 100\n"), std::string::npos) << undone;

    Step("bill B1 S1,S2 计算式 7");  // several sub-projects: nothing
    // With --keep-formula only the share of S1 changes and the bill stays at 150. The old value of
    // 100 also shows that the step for S1,S2 wrote nothing.
    EXPECT_EQ(Step("bill B1 S1 计算式 7 --keep-formula"), "  B1  [S1] 数量: 100 → 7\n");
    EXPECT_THROW(Step("bill B1 S9 计算式 7"), vxhost::SessionError);
    EXPECT_THROW(Step("bill B1 S1 计算式 7 --keep"), vxhost::SessionError);
    // Going from m to 100m divides the amounts by 100, the bill's shares and the items below it
    // included. S1 starts from the 7 written two steps earlier, so the order of these steps
    // matters.
    const std::string unit = Step("bill B1 \"\" 单位 100m");
    for (const char* line : {"  B1  单位: m → 100m\n", "  W2  数量: 150 → 1.5\n",
                             "  B1  [S1] 数量: 7 → 0.07\n", "  B1  [S2] 数量: 50 → 0.5\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line << unit;
}

TEST_F(VxhostBatchTest, SchemeStepRunsTheSchemeItemCommand) {
    Load();
    const std::string out = Step("scheme W1 数量 100");
    // W2 follows its parent: 含量 0.5 times the new 100 gives 50. Undo prints the same changes in
    // reverse order.
    EXPECT_EQ(out, "  W1  数量: 300 → 100\n  W2  数量: 150 → 50\n");
    EXPECT_EQ(Step("undo"), "  W2  数量: 50 → 150\n  W1  数量: 100 → 300\n");
}

TEST_F(VxhostBatchTest, GeneratedBatchProjectsShareEveryBillsAmountAmongSubProjects) {
    vxhost::GenerateOptions o;
    o.items = 2;
    o.bills = 3;
    o.subProjects = 3;
    o.batchMode = "框招批次清单";
    host::HostProject* p = LoadEstimate(vxhost::GenerateEstimate(o), "gen.json").project;
    EXPECT_EQ(p->page.Get(L"批次工程模式"), L"框招批次清单");
    host::PcModel* model = host::FindBatchModel(L"P1");
    ASSERT_NE(model, nullptr);
    // Two items with three bills each give six tables.
    ASSERT_EQ(model->Tables().size(), 6u);
    for (host::ValueTable* table : model->Tables()) {
        double sum = 0;
        for (const auto& [sub, values] : table->Values()) {
            EXPECT_NE(model->SubProject(sub), nullptr);
            sum += values.at(L"数量").ToDouble();
        }
        // Needed beside the sum, since an empty table would add up to 0 and match a bill whose
        // amount is 0.
        EXPECT_FALSE(table->Values().empty());
        // The shares are added as doubles, so rounding is allowed for.
        EXPECT_NEAR(sum, host::FieldDouble(table->Bill(), vxtest::Key(6)), 1e-9)
            << vxtest::U8(host::NodeName(table->Bill()));
    }
    EXPECT_EQ(vxhost::ParseGenerateOptions({"--batch-mode", ""}).batchMode, "");
}
