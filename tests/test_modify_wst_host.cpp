// The host's amount formulas and amounts, and its consumption-item modify command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/modify_wst_cmd.h"
#include "domain/quantity.h"
#include "standin/batch_model.h"
#include "standin/quantity_seams.h"
#include "tests/fixture.h"
#include "standin/field_reads.h"
#include "standin/model.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// Adds no state of its own. Each test builds the nodes it needs with the helpers inherited from
// HostTest, and reads back through Model() what the host functions logged.
class QuantityTest : public vxtest::HostTest {};

}  // namespace

// The relation picks the formula's shape: 1 multiplies the content by the parent amount, while 0
// and 3 both give the content alone. Empty content wins over the relation, so the last case yields
// an empty formula although its relation is 1.
TEST_F(QuantityTest, RootFormulaFollowsRelationAndContent) {
    HostNode* item = Add(Project().itemRoot, 5, L"item");
    const struct {
        int relation;
        const wchar_t* content;
        const char* formula;
    } cases[] = {{1, L"2", "含量*父级量"}, {0, L"2", "含量"}, {3, L"2", "含量"}, {1, L"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relation);
        FormulaRelate relate{L"m", c.relation, c.content};
        // The same call is checked three ways: by its result, by the relation record the host
        // keeps from the last call, and by the logged arguments and node.
        EXPECT_EQ(U8(common::tool::UpdateRootNodeFormula(item, relate)), c.formula);
        EXPECT_EQ(host::LastFormulaRelate().content, c.content);
        const host::Call* call = Model().LastCall(L"UpdateRootNodeFormula");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->args,
                  (std::vector<std::wstring>{L"m", std::to_wstring(c.relation), c.content}));
        EXPECT_EQ(call->nodes, std::vector<IParallelNode*>{item});
    }
}

// This overload takes no relation record but reads the node's fields. For a consumption item the
// relation may be stored as the number 1 or as the text "1". For a bill the flag lets the unit's
// leading number become a divisor, so "100m" gives a division by 100 and "1m" gives none.
TEST_F(QuantityTest, RootFormulaOfANodeReadsItsOwnFields) {
    auto& p = Project();
    HostNode* perUnit =
        Add(p.itemRoot, 5, L"a", {{L"关联父级量", CObject(1)}, {L"含量", CObject(L"2")}});
    HostNode* total = Add(p.itemRoot, 5, L"b", {{L"含量", CObject(L"2")}});
    HostNode* empty = Add(p.itemRoot, 5, L"c", {{L"关联父级量", CObject(L"1")}});
    HostNode* bill = Add(p.itemRoot, 3, L"bill", {{L"单位", CObject(L"100m")}});
    HostNode* bill1 = Add(p.itemRoot, 3, L"bill1", {{L"单位", CObject(L"1m")}});
    EXPECT_EQ(U8(common::tool::UpdateRootNodeFormula(perUnit, true)), "含量*父级量");
    EXPECT_EQ(U8(common::tool::UpdateRootNodeFormula(total, true)), "含量");
    EXPECT_EQ(U8(common::tool::UpdateRootNodeFormula(empty, true)), "");
    EXPECT_EQ(U8(common::tool::UpdateRootNodeFormula(bill, true)), "含量/100");
    EXPECT_EQ(U8(common::tool::UpdateRootNodeFormula(bill, false)), "含量");
    EXPECT_EQ(U8(common::tool::UpdateRootNodeFormula(bill1, true)), "含量");
    // The flag overload is logged under a name of its own, so this count covers the six calls
    // above and would not mix with calls that pass a relation record.
    EXPECT_EQ(Model().CallCount(L"UpdateRootNodeFormula(flag)"), 6);
}

// Traced with the bill's amount 3: content 2 gives 2*3 = 6, and 2*3+2 = 8 when the content is
// added once more. The content "1+1" must be bracketed to give (1+1)*3 = 6, since plain
// substitution would give 1+1*3 = 4.
TEST_F(QuantityTest, WastageAmountEvaluatesTheFormulaWithContentAndParentAmount) {
    auto& p = Project();
    // The 7 is here to be ignored: if a project item's amount counted as the parent amount, the
    // item placed directly below it would give 14 and not 2.
    HostNode* pi = Add(p.itemRoot, 2, L"pi", {{L"数量", CObject(7.0)}});
    HostNode* bill = Add(pi, 3, L"bill", {{L"数量", CObject(3.0)}});
    HostNode* item = Add(bill, 5, L"item");
    HostNode* top = Add(pi, 5, L"top");
    const struct {
        IParallelNode* item;
        const wchar_t* formula;
        const wchar_t* content;
        const char* error;
        double amount;
    } cases[] = {
        {item, L"含量*父级量", L"2", "", 6},
        {item, L"含量*父级量", L"1+1", "", 6},  // the content is bracketed
        {item, L"含量", L"", "", 0},            // "(0)"
        {item, L"含量*父级量+含量", L"2", "", 8},
        {top, L"含量*父级量", L"2", "", 2},  // under a project item the parent amount is 1
        {item, L"", L"2", "计算式为空", -1},
        {item, L"含量*x", L"2", "变量“x”无法识别", -1},
        {item, L"含量", L"abc", "变量“abc”无法识别", -1},
        {item, L"含量/0", L"2", "除数为零", -1},
        {item, L"含量*", L"2", "计算式格式错误：位置4的“*”之后缺少运算数", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(CStringW(c.formula)) + " / " + U8(CStringW(c.content)));
        // Seeded with -1 so that an untouched output can be told from a computed 0. The failing
        // cases expect -1 back, which means an error leaves the caller's amount as it was.
        double amount = -1;
        CStringW error = pw::quantity::CalcWastageAmount(c.formula, c.content, c.item, amount);
        EXPECT_EQ(U8(error), c.error);
        EXPECT_DOUBLE_EQ(amount, c.amount);
        double same = -1;
        // The second entry point must agree with the first in both error text and amount, for
        // failing formulas too.
        EXPECT_EQ(common::tool::CalcWastageAmount(c.formula, c.content, c.item, same), error);
        EXPECT_DOUBLE_EQ(same, amount);
    }
}

// The item's own parent holds 3 and the parent of its proxy holds 5. The result 2*5 = 10 shows
// that the proxy's place in the tree decides; the own parent would have given 6.
TEST_F(QuantityTest, WastageAmountOfAProxiedItemUsesTheProxysParent) {
    auto& p = Project();
    HostNode* bill = Add(p.itemRoot, 3, L"bill", {{L"数量", CObject(3.0)}});
    HostNode* other = Add(p.itemRoot, 3, L"other", {{L"数量", CObject(5.0)}});
    HostNode* item = Add(bill, 5, L"item");
    AddProxy(other, 516, item, L"proxy");
    double amount = 0;
    EXPECT_EQ(U8(pw::quantity::CalcWastageAmount(L"含量*父级量", L"2", item, amount)), "");
    EXPECT_DOUBLE_EQ(amount, 10);
}

// A formula stored on the node is used as it stands: 2+3 = 5. Without one, the formula is derived
// from the relation and content fields, giving content times parent amount. The content passed in
// then replaces the stored one: 4*3 = 12, where the stored 2 would give 6.
TEST_F(QuantityTest, NodeFormOfWastageAmountTakesTheNodesFormula) {
    auto& p = Project();
    HostNode* bill = Add(p.itemRoot, 3, L"bill", {{L"数量", CObject(3.0)}});
    HostNode* own = Add(bill, 5, L"own", {{L"计算式", CObject(L"含量+父级量")}});
    HostNode* root = Add(bill, 5, L"root", {{L"关联父级量", CObject(1)}, {L"含量", CObject(L"2")}});
    double amount = 0;
    EXPECT_EQ(U8(common::tool::CalcWastageAmount(own, L"2", amount)), "");
    EXPECT_DOUBLE_EQ(amount, 5);
    EXPECT_EQ(U8(common::tool::CalcWastageAmount(root, L"4", amount)), "");
    EXPECT_DOUBLE_EQ(amount, 12);
}

// The amount is an in-out argument: the caller puts in a fallback, and it is overwritten when the
// batch model has an amount for that sub-project on the bill above the node. The item hangs below
// a norm, so the bill is found past a level in between.
TEST_F(QuantityTest, ParentNodeAmountIsReplacedOnlyByASubProjectAmount) {
    auto& p = Project();
    HostNode* bill = Add(p.itemRoot, 3, L"bill");
    HostNode* item = Add(Add(bill, 4, L"norm"), 5, L"item");
    HostNode* loose = Add(p.itemRoot, 5, L"loose");

    double amount = 2.5;
    pw::quantity::GetParentNodeAmount(L"S1", item, amount);
    EXPECT_DOUBLE_EQ(amount, 2.5);  // no batch model
    // The call is logged even when it replaces nothing, with the amount unchanged at 2.5.
    const host::Call* call = Model().LastCall(L"GetParentNodeAmount");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args, (std::vector<std::wstring>{L"S1", L"2.5", L"2.5"}));
    EXPECT_EQ(call->nodes, std::vector<IParallelNode*>{item});

    host::PcModel& batch = host::MakeBatchModel(p);
    for (const wchar_t* id : {L"S1", L"S2"})
        p.batchRoot->InsertChild(p.batchRoot->GetChildCount(), Model().NewSubProject(id));
    batch.TableOf(bill)->Put(L"S1", L"数量", CObject(12));
    batch.TableOf(bill)->Put(L"S9", L"数量", CObject(7.0));  // an id the batch tree lacks
    // One case replaces the amount. The others each lack one condition: P1 is the project's id and
    // no sub-project, S2 has no stored amount, S9 has an amount but no place in the batch tree,
    // and the loose item has no bill above it.
    const struct {
        const wchar_t* id;
        IParallelNode* node;
        double expected;
    } cases[] = {{L"S1", item, 12},  {L"P1", item, 2.5}, {L"S2", item, 2.5},
                 {L"S9", item, 2.5}, {L"S1", loose, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.id)));
        // Set again for each case, because a replaced amount would otherwise become the next
        // case's fallback.
        amount = 2.5;
        pw::quantity::GetParentNodeAmount(c.id, c.node, amount);
        EXPECT_DOUBLE_EQ(amount, c.expected);
    }
    // Once the bill is withdrawn from the batch model, the same call that gave 12 above falls back
    // to 2.5.
    batch.Withdraw(bill);
    amount = 2.5;
    pw::quantity::GetParentNodeAmount(L"S1", item, amount);
    EXPECT_DOUBLE_EQ(amount, 2.5);
}

namespace {

// Records what the base command hands to the relation operations, and what the item holds then.
class TracedWstCmd : public common::cmd::CModifyWstCmd {
public:
    // The trace is held by reference, so the vector must outlive each execute, undo and redo of
    // the command. The tests therefore declare it before the command manager.
    TracedWstCmd(IParallelNode* node, const CSimpleArray<ModifyDataValue>& records,
                 std::vector<std::string>& trace, bool follow = true)
        : CModifyWstCmd(node, records, L"架空线路工程", nullptr, follow), trace_(trace) {}
    ~TracedWstCmd() override = default;

protected:
    void ExecuteComplate() override {
        CModifyWstCmd::ExecuteComplate();
        trace_.push_back("complete");
    }
    void UpdateParentRelation(IParallelNode* node, CStringW code) override {
        CModifyWstCmd::UpdateParentRelation(node, code);
        trace_.push_back("update " + U8(code) + " content " + Content(node));
        // Run after the trace entry is written, because it overwrites the very field the entry
        // reports. It also gives undo a nested command to take back.
        RunNested(new ZjFrondEx::cmd::CModifyCmd(node, ModifyDataValue(3, L"nested", Key(8))));
    }
    void UnDoUpdateParentRelation(IParallelNode* node, CStringW code) override {
        CModifyWstCmd::UnDoUpdateParentRelation(node, code);
        // The nested count is part of the entry: 0 here proves that the sub-commands were already
        // undone when the base class called this hook.
        trace_.push_back("undo " + U8(code) + " content " + Content(node) + " nested " +
                         std::to_string(GetSubCommandManager()->GetCount()));
    }

private:
    static std::string Content(IParallelNode* node) { return U8(host::FieldText(node, Key(8))); }
    std::vector<std::string>& trace_;
};

}  // namespace

// Execute stores the values, updates the parent relation with the new code 1 and then completes.
// Undo passes the old code 0. Redo repeats the execute sequence, again starting from content 2
// because undo had restored it.
TEST_F(QuantityTest, BaseModifyWstCommandCallsTheRelationOperationsInOrder) {
    HostNode* item = Add(Project().itemRoot, 5, L"item",
                         {{L"含量", CObject(L"2")}, {L"关联父级量", CObject(L"0")}});
    const std::string before = vxtest::Snapshot(item);
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(3, L"7", Key(5)));
    records.Add(ModifyDataValue(1, L"1", Key(131)));
    std::vector<std::string> trace;
    auto* cmd = new TracedWstCmd(item, records, trace);
    EXPECT_EQ(U8(cmd->GetCommandId()), "common.cmd.ModifyWstCmd");
    const host::Call* made = Model().LastCall(L"CModifyWstCmd");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->args,
              (std::vector<std::wstring>{L"架空线路工程", L"true", L"单位", L"关联父级量"}));

    host::HostCommandManager mgr;
    ASSERT_TRUE(mgr.Execute(cmd));
    EXPECT_EQ(Text(item, 8), "nested");
    EXPECT_EQ(cmd->GetSubCommandManager()->GetCount(), 1);
    ASSERT_TRUE(mgr.UndoLast());
    // Nested commands undone and values restored before the undo operation sees the item.
    EXPECT_EQ(vxtest::Snapshot(item), before);
    ASSERT_TRUE(mgr.RedoLast());
    EXPECT_EQ(Text(item, 8), "nested");
    EXPECT_EQ(Text(item, 131), "1");
    const std::vector<std::string> expected = {"update 1 content 2", "complete",
                                               "undo 0 content 2 nested 0", "update 1 content 2",
                                               "complete"};
    EXPECT_EQ(trace, expected);
    const host::Call* complete = Model().LastCall(L"CModifyWstCmd::ExecuteComplate");
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->args, (std::vector<std::wstring>{L"单位", L"关联父级量"}));
}

// A relation update needs a changed relation text: the number 1 against "1" counts as unchanged,
// and a content change does not trigger it. The follow flag governs the completion step instead,
// so with it off the update still runs. An emptied relation is a change too and passes an empty
// code.
TEST_F(QuantityTest, BaseModifyWstCommandFollowsOnlyAChangedRelation) {
    HostNode* item = Add(Project().itemRoot, 5, L"item", {{L"关联父级量", CObject(1)}});
    const struct {
        const wchar_t* key;
        const wchar_t* value;
        bool follow;
        std::vector<std::string> trace;
    } cases[] = {
        {L"关联父级量", L"1", true, {"complete"}},  // unchanged text
        {L"含量", L"1", true, {"complete"}},
        {L"关联父级量", L"0", false, {"update 0 content "}},
        {L"关联父级量", L"", true, {"update  content ", "complete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(CStringW(c.key)) + "=" + U8(CStringW(c.value)));
        // Both fields are put back for each case: the command changed the relation, and the nested
        // command left "nested" in the content, which would show up in the next trace.
        item->SetFieldValue(Key(131), CObject(1));
        item->SetFieldValue(Key(8), CObject(L""));
        std::vector<std::string> trace;
        CSimpleArray<ModifyDataValue> records;
        records.Add(ModifyDataValue(1, c.value, c.key));
        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(new TracedWstCmd(item, records, trace, c.follow)));
        EXPECT_EQ(trace, c.trace);
    }
}
