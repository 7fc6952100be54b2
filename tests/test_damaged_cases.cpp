// Damaged content, case by case: fields that hold no number where one is read, values of the
// wrong kind, dependent lists that hold their own node or an ancestor, proxies whose item is
// gone, sub-project ids the batch model does not know. Each command or observer given such
// content either works as it does on a missing field (which reads 0, 0.0 or "") or fails leaving
// the tree as it was; undo gives back the project as it was. Among them the sessions the random
// sessions of test_damaged_property.cpp found wrong, shrunk to their core.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commands/CBillAmountModifyCmd.h"
#include "frond/list.h"
#include "vxhost/fieldargs.h"

#include "tests/project_state.h"
#include "tests/session_case_test.h"

namespace {

using vxtest::CObject;

// A damaged estimate: texts that are no numbers where numbers are read (B1's amount, W1's
// content, relation, split flag and amount, R1's content and price, the line parameters), a
// number beyond what amounts hold (B2), a node without fields (W2), a proxy of its own parent
// (X1) and one of a bill (X2), norm items whose dependent lists hold themselves, their bill, the
// project item and each other, a settlement bill, the other-schemes node listing W1. After
// loading, W9 is taken out of the tree (X3 and SX1 stand for an item that is gone) and DN1, a
// proxy of nothing, is put under B1.
constexpr const char* kDamaged =
    R"({"id": "P1", "properties": {"启用修订": "1", "工程阶段": "竣工结算"},
  "lineParams": {"架空线路": [{"运输类型": "钢材", "材料类型": "角钢", "损耗率": "abc", "包装系数": "x"}]},
  "items": [{"id": "I1", "type": 2, "children": [
    {"id": "B1", "type": 3, "fields": {"数量": "abc", "单位": "m", "固定综合单价": 1, "清单状态": "合同内"},
     "children": [
      {"id": "W1", "type": 5, "fields": {"含量": "1e999", "计算式": "含量*父级量", "数量": "nan",
        "关联父级量": "--1", "运输类别": "钢材", "线路类型": "架空线路", "拆分": "x"}, "children": [
        {"id": "X1", "type": 516, "proxyOf": "W1"},
        {"id": "W2", "type": 5}]},
      {"id": "N1", "type": 4, "fields": {"含量": "x", "数量": 2}, "list": ["N1", "B1", "I1", "N2", "R1"],
       "children": [{"id": "R1", "type": 7, "fields": {"含量": "99999999999999999999999", "市场价": "1e999"}}]},
      {"id": "N2", "type": 4, "list": ["N1", "N2"]},
      {"id": "X2", "type": 516, "proxyOf": "B1"},
      {"id": "X3", "type": 516, "proxyOf": "W9", "fields": {"计算式": "含量*父级量"}}]},
    {"id": "B2", "type": 3, "fields": {"数量": 1e308}, "children": [
      {"id": "W9", "type": 5, "fields": {"含量": "2"}}]}]}],
  "schemes": [{"id": "S1", "type": 512, "children": [{"id": "SI1", "type": 514, "children": [
      {"id": "SX1", "type": 513, "proxyOf": "W9", "fields": {"数量": "--1"}}]}]},
    {"id": "O1", "type": 515, "children": [{"ref": "W1"}]}]})";

// A bill with norm items N1..Ncount, each listing the next twice: lists shared along many paths.
std::string SharedListsEstimate(int count) {
    std::string norms;
    for (int i = 1; i <= count; ++i) {
        const std::string next = "N" + std::to_string(i + 1);
        norms += std::string(i > 1 ? "," : "") + R"({"id": "N)" + std::to_string(i) +
                 R"(", "type": 4, "fields": {"含量": "1", "计算式": "含量*父级量"})" +
                 (i < count ? R"(, "list": [")" + next + R"(", ")" + next + R"("])" : "") + "}";
    }
    return R"({"id": "P1", "items": [{"id": "I1", "type": 2, "children": [
      {"id": "B1", "type": 3, "fields": {"数量": 2.0}, "children": [)" +
           norms + "]}]}]}";
}

// The message boxes the session output shows.
size_t Boxes(const std::string& said) {
    size_t boxes = 0;
    for (size_t at = said.find("  box "); at != std::string::npos; at = said.find("  box ", at + 1))
        ++boxes;
    return boxes;
}

class DamagedCaseTest : public vxtest::SessionCaseTest {
protected:
    // Loads kDamaged and damages it further as a damaged in-memory project would be.
    void LoadDamaged() {
        Load(kDamaged);
        vxtest::HostNode* b2 = Node("B2");
        b2->RemoveChild(0);  // W9
        vxtest::HostNode* gone = host::HostModel::Get().NewProxy(516, nullptr, L"DN1");
        gone->SetFieldValue(L"计算式", CObject(L"含量*父级量"));
        Node("B1")->InsertHostChild(Node("B1")->GetChildCount(), gone);
    }
};

struct DamagedStep {
    const char* steps;
    bool formulaError;  // a message box with the caption "公式编辑错误" is expected
};

// Every command and host command on the damaged content: the session runs through, the only
// message is the formula error box where a formula cannot be computed, and undo gives back the
// project as it was, the nodes out of the tree included.
TEST_F(DamagedCaseTest, EveryCommandOnDamagedContentEndsCleanlyAndIsUndoneExactly) {
    const DamagedStep cases[] = {
        {"modify W1 含量 2", true},  // the amount below cannot be computed from "1e999"
        {"modify X1 含量 2", false},
        {"modify X3 含量 2", false},
        {"modify DN1 含量 2", false},
        {"modify W2 数量 1e999", true},  // no number: refused
        {"relation W1 0", false},        // "--1" and "0" both mean a total: nothing converted
        {"relation W1 1", true},         // the content "1e999" cannot be converted
        {"relation X1 1", true},
        {"modify W2 关联父级量 abc", true},  // no integer: refused
        {"relation DN1 1", false},
        {"delete X1", false},
        {"delete X3", false},
        {"delete DN1", false},
        {"delete R1", false},
        {"delete W1", false},
        {"delete X2 --keep-proxies", false},
        {"scheme N1 数量 3", false},
        {"scheme SX1 数量 2", false},
        {"scheme X1 单位 t", true},
        {"scheme DN1 数量 1", false},
        {"transport W1", false},
        {"transport X3", false},
        {"copy B1\npaste B2", false},
        {"copy N1\ncoverpaste N2", false},
        {"copy B1\ncoverpaste O1", false},
        {"addwast W1 A1 5", false},
        {"addwast DN1 A1 5", false},
        {"addself B1 A2 3", false},
        {"addself N1 A4 5", false},
        {"additem I1 A3", false},
        {"modifyitem I1 名称 x", false},
        {"set N1 数量 1e999", false},
        {"set W1 关联父级量:number 1e300", false},
    };
    for (const DamagedStep& c : cases) {
        SCOPED_TRACE(c.steps);
        TearDown();
        SetUp();
        LoadDamaged();
        const vxtest::ProjectState before = vxtest::StateOfAll(true);
        Run(std::string(c.steps) + "\n");
        const std::string said = out_.str();
        EXPECT_EQ(said.find("  box 公式编辑错误:") != std::string::npos, c.formulaError) << said;
        EXPECT_EQ(Boxes(said), c.formulaError ? 1u : 0u) << said;
        while (session_->Manager().GetCount() > 0) ASSERT_TRUE(session_->Manager().UndoLast());
        EXPECT_EQ(Changed(before, true), "") << said;
    }
}

// The precision observer recomputes every node a norm item lists, and what those list, at any
// depth: lists that hold their own node, the bill, the project item and each other end the walk
// all the same. None of these nodes has a formula that gives an amount, so each keeps what it
// stored: N1 its whole number, B1 its text, the others no amount at all.
TEST_F(DamagedCaseTest, PrecisionOverDependentListCyclesEnds) {
    LoadDamaged();
    Run("precision 消耗量 kg 2\n");
    const struct {
        const char* id;
        const char* amount;  // text#kind, "-" for none
    } cases[] = {{"N1", "2#1"}, {"N2", "-"}, {"R1", "-"}, {"I1", "-"}, {"B1", "abc#0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const CObject* amount = Node(c.id)->GetFieldValue(L"数量");
        EXPECT_EQ(amount ? vxtest::U8(amount->ToString()) + "#" +
                               std::to_string(static_cast<int>(amount->GetKind()))
                         : "-",
                  c.amount);
    }
    EXPECT_EQ(out_.str().find("  box "), std::string::npos) << out_.str();
}

// The bill code observer signs every bill's full code after a command and gives back, on undo,
// the codes it changed. B1's full code is a number that is no number (NaN): it equals nothing,
// itself included, and must still count as unchanged by the command, so that undo gives it back.
TEST_F(DamagedCaseTest, UndoGivesBackAFullCodeThatIsNoNumber) {
    Load(R"({"id": "P1",
      "items": [{"id": "I1", "type": 2, "children": [
        {"id": "B1", "type": 3, "fields": {"编码": "010101000001"}}]}]})");
    Node("B1")->SetFieldValue(L"完整编码", CObject(std::numeric_limits<double>::quiet_NaN()));
    const vxtest::ProjectState before = vxtest::StateOfAll();
    Run("modifyitem I1 名称 新项目\n");
    ASSERT_NE(Changed(before), "");  // signed
    Run("undo\n");
    EXPECT_EQ(Changed(before), "");
    const CObject* code = Node("B1")->GetFieldValue(L"完整编码");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetKind(), CObject::Kind::Double);
    EXPECT_TRUE(std::isnan(code->ToDouble()));
}

// The other-schemes node O1 lists W5. Covered by B1, it takes copies of B1's items; the copy of
// W2 carries W2's removal flag, and the scheme observer takes it out of O1 at once. Undoing the
// cover gives O1 back its one entry; the observer must not put the copy back, since the cover
// that made it is undone.
TEST_F(DamagedCaseTest, UndoingACoverOfTheOtherSchemesNodeLeavesNoCopyBehind) {
    Load(R"({"id": "P1", "properties": {"启用修订": "1"},
      "items": [{"id": "I1", "type": 2, "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 2.0}, "children": [
          {"id": "W1", "type": 5, "fields": {"含量": "1", "数量": 2.0}},
          {"id": "W2", "type": 5, "fields": {"含量": "1", "数量": 2.0, "删除标志": "1"}}]},
        {"id": "B2", "type": 3, "children": [
          {"id": "W5", "type": 5, "fields": {"含量": "1"}}]}]}],
      "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W5"}]}]})");
    const vxtest::ProjectState before = vxtest::StateOfAll();
    Run("copy B1\ncoverpaste O1\n");
    ASSERT_EQ(project_->schemeRoot->GetChild(0)->GetChildCount(), 1);  // the copy of W1
    Run("undo\n");
    EXPECT_EQ(Changed(before), "");
    Run("redo\n");
    EXPECT_EQ(project_->schemeRoot->GetChild(0)->GetChildCount(), 1);
    Run("undo\n");
    EXPECT_EQ(Changed(before), "");
}

// Forty norm items, each listing the next one twice: reached along 2^39 paths, the last one's
// list is walked once all the same, and every norm item is recomputed.
TEST_F(DamagedCaseTest, PrecisionWalksEachDependentListOnce) {
    Load(SharedListsEstimate(40).c_str());
    Run("precision 定额 \"\" 1\n");
    for (int i = 1; i <= 40; ++i) {
        const std::string id = "N" + std::to_string(i);
        SCOPED_TRACE(id);
        const CObject* amount = Node(id.c_str())->GetFieldValue(L"数量");
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->GetKind(), CObject::Kind::Double);
    }
}

// W5's split flag reads 0 (its parts are no consumption items, so the rule would give 1). A tax
// coefficient change of W5, or a price change of its part W7, computes nothing from the parts;
// deleting the part W6 then sets the flag by its rule to 1, directly. Undoing both must give W5
// its prices back as they were, and redoing both the prices after them: not prices computed
// from the parts now that the flag reads 1.
TEST_F(DamagedCaseTest, UndoAndRedoOfAChangeKeepThePricesAfterTheSplitFlagChanged) {
    for (const char* change : {"modify W5 计税调整系数 1.06\n", "modify W7 市场价 9\n"}) {
        SCOPED_TRACE(change);
        TearDown();
        SetUp();
        Load(R"({"id": "P1", "items": [{"id": "I1", "type": 2, "children": [
          {"id": "B1", "type": 3, "fields": {"数量": 2.0}, "children": [
            {"id": "W5", "type": 5, "fields": {"含量": "1", "数量": 2.0, "市场价": 1, "预算价": 0,
                                               "拆分": 0}, "children": [
              {"id": "W6", "type": 8, "fields": {"含量": "1", "市场价": 3.0}},
              {"id": "W7", "type": 8, "fields": {"含量": "2", "市场价": 5.0, "预算价": 4.0}}]}]}]}]})");
        auto prices = [] {
            const vxtest::ProjectState state = vxtest::StateOfAll();
            return state.at("W5\t.市场价") + " " + state.at("W5\t.预算价");
        };
        const std::string before = prices();
        Run(std::string(change) + "delete W6\nexpect W5 拆分 1\n");
        const std::string after = prices();
        Run("undo\nundo\n");
        EXPECT_EQ(prices(), before);
        Run("redo\nredo\n");
        EXPECT_EQ(prices(), after);
    }
}

// Sub-project ids the batch model does not know, alone or with one it knows, given to the bill
// amount command for an amount and for a unit: the command runs, saying nothing but the formula
// error where the amount or the bill's content ("x") cannot be computed, and undo gives back
// every batch value as it was (an amount stored for an unknown id is taken away again).
TEST_F(DamagedCaseTest, BillAmountsForSubProjectsTheBatchModelDoesNotKnowAreUndoneExactly) {
    const struct {
        std::vector<const wchar_t*> ids;
        const char* key;
        const char* value;
        bool formulaError;
    } cases[] = {
        {{L"S9"}, "计算式", "5", false},        {{L"S1", L"S9"}, "计算式", "5", false},
        {{L"S9"}, "计算式", "1e999", true},     {{L""}, "计算式", "abc", true},
        {{L"S9", L"S9"}, "单位", "100m", true}, {{L"S9"}, "单位", "1e999m", true},
        {{L"S1", L"S9"}, "单位", "-0km", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        TearDown();
        SetUp();
        Load(R"({"id": "P1", "properties": {"批次工程模式": "批次清单", "插件类型": "批次造价"},
          "items": [{"id": "I1", "type": 2, "children": [
            {"id": "B1", "type": 3, "fields": {"数量": 4.0, "单位": "m", "计算式": "4", "含量": "x"}}]}],
          "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1"}],
            "values": {"B1": {"S1": {"数量": "abc"}}}}})");
        const vxtest::ProjectState before = vxtest::StateOfAll(true);
        CVxList<const wchar_t*> ids;
        for (const wchar_t* id : c.ids) ids.Add(id);
        vxtest::HostNode* bill = Node("B1");
        session_->RunCommand(
            new CBillAmountModifyCmd(bill, ids, vxhost::FieldRecord(bill, c.key, c.value), true));
        EXPECT_EQ(Boxes(out_.str()), c.formulaError ? 1u : 0u) << out_.str();
        EXPECT_EQ(out_.str().find("  box 公式编辑错误:") != std::string::npos, c.formulaError);
        while (session_->Manager().GetCount() > 0) ASSERT_TRUE(session_->Manager().UndoLast());
        EXPECT_EQ(Changed(before, true), "") << out_.str();
    }
}

}  // namespace
