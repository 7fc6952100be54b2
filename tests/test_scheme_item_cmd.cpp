// The scheme item modify command and the single-node amount routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/CSchemeItemModifyCmd.h"
#include "frond/formula.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// Content times the parent's amount. Under W with amount 10, C1's content 0.5 gives 5.
constexpr const wchar_t* kPerUnit = L"含量*父级量";

// pi ─ bill (4) ─ W (5: unit m, content 2 per unit, amount 8)
//                   ├ C1 (content 0.5 per unit, 4) ─ G1 (content 2 per unit, 8)
//                   ├ C2 (empty content, 3)
//                   ├ X1 (516 → R, formula per unit)
//                   └ C3 (content 1, formula 含量+1, 9)
//    ─ other bill (1) ─ R (5: content 3, 3)
//    ─ Q (content 1 per unit, 4)
// scheme ─ SI (514) ─ SX (513 → Q)
class SchemeItemTest : public vxtest::HostTest {
protected:
    // The amounts of W, C1, G1 and Q already agree with their formulas: W is 2 x 4 = 8, C1 0.5 x 8
    // = 4, G1 2 x 4 = 8. C2 and C3 start from amounts their formulas do not give, so a recompute
    // of them shows.
    void SetUp() override {
        HostTest::SetUp();
        auto& p = Project();
        pi = Add(p.itemRoot, 2, L"pi", {{L"专业类型", CObject(L"架空线路工程")}});
        bill = Add(pi, 3, L"bill", {{L"数量", CObject(4.0)}});
        w = Item(bill, L"W", L"2", 8.0, {{L"单位", CObject(L"m")}, {L"关联父级量", CObject(L"1")}});
        c1 = Item(w, L"C1", L"0.5", 4.0);
        g1 = Item(c1, L"G1", L"2", 8.0);
        c2 = Item(w, L"C2", L"", 3.0);
        HostNode* other = Add(pi, 3, L"other", {{L"数量", CObject(1.0)}});
        r = Item(other, L"R", L"3", 3.0, {{L"计算式", CObject(L"含量")}});
        // X1 carries a per-unit formula while R's own is the bare content. R therefore comes out
        // differently when reached through X1 (3 x W's amount) than under its own bill (3).
        x1 = AddProxy(w, 516, r, L"X1", {{L"计算式", CObject(kPerUnit)}});
        c3 = Item(w, L"C3", L"1", 9.0, {{L"计算式", CObject(L"含量+1")}});
        q = Item(bill, L"Q", L"1", 4.0);
        HostNode* scheme = Add(p.schemeRoot, 512, L"scheme");
        si = Add(scheme, 514, L"SI");
        sx = AddProxy(si, 513, q, L"SX", {{L"单位", CObject(L"m")}});
    }
    // A fresh project for the next case of a table.
    void Rebuild() {
        // The kept commands point at nodes of the old project, so they go before it is torn down.
        // SetUp then assigns the node members anew, so a case must change its fields after
        // Rebuild, not before.
        mgr.Clear();
        HostTest::TearDown();
        SetUp();
    }
    // A consumption item with a per-unit formula unless the fields say otherwise.
    HostNode* Item(IParallelNode* parent, const wchar_t* id, const wchar_t* content, double amount,
                   vxtest::Fields more = {}) {
        HostNode* n = Add(parent, 5, id,
                          {{L"含量", CObject(content)},
                           {L"计算式", CObject(kPerUnit)},
                           {L"数量", CObject(amount)}});
        // Written after the defaults, so a field given here replaces one of them, as C3's formula
        // does.
        for (auto& [k, v] : more) n->SetFieldValue(k, v);
        return n;
    }
    // Changes one field, named by number: 5 unit, 6 amount, 7 formula, 8 content, 32 unit weight,
    // 64 multi-formula. The tests pass kind 2 for an amount and 3 for the other fields. The answer
    // is false when the command abandons itself.
    bool Run(IParallelNode* node, int field, const wchar_t* value, int kind = 2) {
        return mgr.Execute(
            new CSchemeItemModifyCmd(node, ModifyDataValue(kind, value, Key(field))));
    }
    std::vector<std::string> Amounts(std::initializer_list<IParallelNode*> nodes) {
        std::vector<std::string> out;
        for (IParallelNode* n : nodes) out.push_back(Text(n, 6));
        return out;
    }
    // Null as long as no box has been shown, so a test that is not sure of one checks before
    // reading.
    const host::ShownBox* LastBox() {
        return Dialogs().Shown().empty() ? nullptr : &Dialogs().Shown().back();
    }

    host::HostCommandManager mgr;
    HostNode *pi, *bill, *w, *c1, *g1, *c2, *r, *x1, *c3, *q, *si, *sx;
};

using Strings = std::vector<std::string>;

}  // namespace

// Parents are done before their children: G1's 10 is 2 x the new 5 of C1, not 2 x the old 4. R
// takes W's 10 as parent amount because it is reached through X1, although its own bill has 1.
TEST_F(SchemeItemTest, ANewAmountFlowsDownToEveryConsumptionItemBelow) {
    ASSERT_TRUE(Run(w, 6, L"10"));
    // C1 0.5 x 10, G1 2 x C1, C2 empty content, R through its proxy 3 x 10, C3 1 + 1.
    EXPECT_EQ(Amounts({w, c1, g1, c2, r, c3}), (Strings{"10", "5", "10", "0", "30", "2"}));
    EXPECT_EQ(Text(x1, 6), "");  // the proxy itself keeps its fields
    // Empty content is no error: C2 goes to 0 without a box.
    EXPECT_TRUE(Dialogs().Shown().empty());
}

// A formula below that cannot be evaluated is shown in a box and abandons the command: the new
// amount and the amounts already passed down (C1, G1) are taken back with it.
TEST_F(SchemeItemTest, AFormulaErrorBelowIsShownInABoxAndAbandonsTheCommand) {
    struct Case {
        const wchar_t* formula;
        std::string text;  // "" for the calculator's parse error
    };
    const Case cases[] = {{L"含量*系数", "变量“系数”无法识别，请重新编辑！"},
                          {L"含量/(父级量-10)", "除数为零，请重新编辑！"},
                          {L"含量*", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.formula)));
        Rebuild();
        // The bad formula is C2's: C1 and its subtree come before it, X1 and C3 after.
        c2->SetFieldValue(L"含量", CObject(L"1"));
        c2->SetFieldValue(L"计算式", CObject(c.formula));
        const std::string before = vxtest::SnapshotAll();
        ASSERT_FALSE(Run(w, 6, L"10"));
        ASSERT_EQ(Dialogs().Shown().size(), 1u);
        const host::ShownBox* box = LastBox();
        EXPECT_EQ(U8(box->caption), "公式编辑错误");
        EXPECT_EQ(box->icon, MB_ICONINFORMATION);
        EXPECT_EQ(box->buttons, MB_OK);
        std::string text = c.text;
        if (text.empty()) {
            frond::parallel::CFormulaCalculator2 calc;
            calc.AnalyseFormula(L"1*(1)*");
            text = U8(calc.GetLastError()) + "，请重新编辑！";
        }
        EXPECT_EQ(U8(box->text), text);
        EXPECT_EQ(U8(mgr.LastError()), text);
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        EXPECT_EQ(mgr.GetCount(), 0);
    }
}

TEST_F(SchemeItemTest, AnErrorDeeperDownAbandonsTheCommandToo) {
    g1->SetFieldValue(L"计算式", CObject(L"含量*未知"));
    const std::string before = vxtest::SnapshotAll();
    ASSERT_FALSE(Run(w, 6, L"10"));
    EXPECT_EQ(U8(LastBox()->text), "变量“未知”无法识别，请重新编辑！");
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

// A missing content field differs from an empty one. Empty content counts as 0, while a missing
// field makes the whole command fail, and the amounts already changed on the way to G1, those of W
// and C1, are put back.
TEST_F(SchemeItemTest, AConsumptionItemWithoutContentAbandonsTheCommand) {
    g1->EraseField(L"含量");
    // Taken after the field is erased, so the comparison covers only what the command itself did.
    const std::string before = vxtest::SnapshotAll();
    EXPECT_FALSE(Run(w, 6, L"10"));
    EXPECT_EQ(U8(mgr.LastError()), "消耗量含量丢失");
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

// SW hangs in the scheme tree rather than under pi. It takes the amount entered, but SC stays at 2
// where a recompute would give 2 x 5 = 10.
TEST_F(SchemeItemTest, ItemsWithoutAProjectItemAboveKeepTheirAmounts) {
    HostNode* sw = Item(si, L"SW", L"1", 1.0);
    HostNode* sc = Item(sw, L"SC", L"2", 2.0);
    ASSERT_TRUE(Run(sw, 6, L"5"));
    EXPECT_EQ(Amounts({sw, sc}), (Strings{"5", "2"}));
}

// The unit is matched exactly and by case: t gives 1000, T gives no weight. A unit outside the
// table is still accepted.
TEST_F(SchemeItemTest, AUnitSetsTheUnitWeightFromTheTable) {
    const struct {
        const wchar_t* unit;
        const char* weight;  // "" for none
    } cases[] = {{L"t", "1000"}, {L"吨", "1000"}, {L"kg", "1"}, {L"公斤", "1"},
                 {L"斤", "0.5"}, {L"T", ""},      {L"KG", ""},  {L"m3", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.unit)));
        Rebuild();
        w->SetFieldValue(L"计算式", CObject(L"含量"));  // stale: the unit rebuilds it
        ASSERT_TRUE(Run(w, 5, c.unit, 3));
        EXPECT_EQ(Text(w, 32), c.weight);
        EXPECT_EQ(Text(w, 7), "含量*父级量");
        // The rebuilt formula gives 2 x 4 = 8. The stale one, content alone, would have given 2
        // and pulled C1 and G1 down with it.
        EXPECT_EQ(Amounts({w, c1, g1}), (Strings{"8", "4", "8"}));
    }
}

// A 516 passes the unit's effect on to the item it stands for, so the weight lands on R and not on
// X1. A 513 takes the unit and nothing more.
TEST_F(SchemeItemTest, AUnitOnAProxySetsTheWeightOfItsItemButNotOnA513) {
    ASSERT_TRUE(Run(x1, 5, L"t", 3));
    EXPECT_EQ(Text(r, 32), "1000");
    EXPECT_EQ(Text(x1, 32), "");
    EXPECT_EQ(Text(r, 6), "3");  // 含量 under its own bill (1)

    ASSERT_TRUE(Run(sx, 5, L"t", 3));
    // The journal lists the field changes of the last command, so a count of 1 also rules out a
    // touched formula or amount.
    const auto changes = mgr.LastJournal().FieldChanges();
    ASSERT_EQ(changes.size(), 1u);  // the unit of the 513 alone
    EXPECT_EQ(changes[0].node, sx);
    EXPECT_EQ(Text(q, 32), "");
}

// The new content gives W 3 x 4 = 12, then C1 0.5 x 12 = 6 and G1 2 x 6 = 12. The root formula
// update is counted as a difference, because the model's call log may already hold earlier calls.
TEST_F(SchemeItemTest, AContentChangeRebuildsFormulaAndAmountOnce) {
    const int before = Model().CallCount(L"UpdateRootNodeFormula(flag)");
    ASSERT_TRUE(Run(w, 8, L"3", 3));
    EXPECT_EQ(Model().CallCount(L"UpdateRootNodeFormula(flag)") - before, 1);
    EXPECT_EQ(Text(w, 7), "含量*父级量");
    EXPECT_EQ(Amounts({w, c1, g1}), (Strings{"12", "6", "12"}));
}

// For a type 4 node the recompute follows its child list, not the tree: L1 to L4 are its siblings
// under the bill. L2 has no formula and takes its content, 1.5, as amount.
TEST_F(SchemeItemTest, AContentChangeOfANormItemRecomputesTheNodesItLists) {
    HostNode* norm = Add(bill, 4, L"N", {{L"含量", CObject(L"1")}, {L"数量", CObject(1.0)}});
    HostNode* l1 = Add(bill, 5, L"L1", {{L"含量", CObject(L"5")}, {L"计算式", CObject(L"含量")}});
    HostNode* l2 = Add(bill, 13, L"L2", {{L"含量", CObject(L"1.5")}});
    HostNode* l3 = Add(bill, 10, L"L3", {{L"含量", CObject(L"7")}, {L"数量", CObject(0.0)}});
    HostNode* l4 = Add(bill, 5, L"L4", {{L"含量", CObject(L"2")}, {L"计算式", CObject(L"含量*x")}});
    // The norm item is put in its own list too, so the walk over the list has to get past the node
    // that started it.
    for (HostNode* n : {l1, l2, l3, l4, norm}) norm->GetChildList(true)->Add(n);
    l4->SetFieldValue(L"数量", CObject(4.0));
    ASSERT_TRUE(Run(norm, 8, L"2", 3));
    EXPECT_EQ(Text(norm, 6), "2");
    // L3 is no type 5 or 13; L4's formula does not evaluate and keeps its amount.
    EXPECT_EQ(Amounts({l1, l2, l3, l4}), (Strings{"5", "1.5", "0", "4"}));
    // The content is text, but the amount computed from it has to be stored as a number.
    EXPECT_EQ(l1->GetFieldValue(L"数量")->GetKind(), CObject::Kind::Double);
}

TEST_F(SchemeItemTest, AContentErrorShowsTheFormulaFieldsBoxAndAbandonsTheCommand) {
    const std::string before = vxtest::SnapshotAll();
    ASSERT_FALSE(Run(w, 8, L"2*", 3));
    ASSERT_NE(LastBox(), nullptr);
    EXPECT_EQ(U8(LastBox()->caption), "计算式错误");
    EXPECT_EQ(U8(mgr.LastError()), U8(LastBox()->text));
    EXPECT_EQ(vxtest::SnapshotAll(), before);  // the content "2*" is not kept
}

// The formula and the amount of 99 are both stale on purpose. The change rebuilds the formula
// first, and W then gets 2 x 4 = 8 and C1 0.5 x 8 = 4.
TEST_F(SchemeItemTest, AMultiFormulaChangeRebuildsFormulaAndAmount) {
    w->SetFieldValue(L"计算式", CObject(L"含量"));
    w->SetFieldValue(L"数量", CObject(99.0));
    ASSERT_TRUE(Run(w, 64, L"2=2", 3));
    EXPECT_EQ(Text(w, 7), "含量*父级量");
    EXPECT_EQ(Amounts({w, c1}), (Strings{"8", "4"}));
}

TEST_F(SchemeItemTest, UndoGivesBackExactlyWhatWasThereAndRedoTheExecution) {
    struct Case {
        const char* name;
        IParallelNode* node;
        std::vector<ModifyDataValue> records;
    };
    // W's amount is an integer, its unit weight one the user entered for a unit outside the
    // table, its formula one the user wrote: all of it comes back.
    w->SetFieldValue(L"数量", CObject(8));
    w->SetFieldValue(L"单重", CObject(L"2.5"));
    w->SetFieldValue(L"计算式", CObject(L"含量*父级量*1"));
    const Case cases[] = {
        {"amount", w, {{2, L"10", Key(6)}}},
        {"unit in the table", w, {{3, L"t", Key(5)}}},
        {"unit on a 513", sx, {{3, L"kg", Key(5)}}},
        {"content", w, {{3, L"3", Key(8)}}},
        {"multi-formula", w, {{3, L"x", Key(64)}}},
        {"unit and amount", w, {{3, L"kg", Key(5)}, {2, L"6", Key(6)}}},
    };
    // Each round ends with an undo, so the next starts from the same state. Rebuild would not do
    // here, as the cases already hold node pointers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleArray<ModifyDataValue> records;
        for (const ModifyDataValue& r : c.records) records.Add(r);
        const std::string before = vxtest::SnapshotAll();
        ASSERT_TRUE(mgr.Execute(new CSchemeItemModifyCmd(c.node, records)));
        const std::string executed = vxtest::SnapshotAll();
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        ASSERT_TRUE(mgr.RedoLast());
        // A redo has to reach the same state as the first run, derived fields such as weight,
        // formula and the amounts below included.
        EXPECT_EQ(vxtest::SnapshotAll(), executed);
        ASSERT_TRUE(mgr.UndoLast());
    }
}

// Following the first proxy would lead from W back to W, and the second from G1 back up to C1,
// without end. The amounts are the same as without the two proxies.
TEST_F(SchemeItemTest, AProxyStandingForItsOwnItemOrAnAncestorEndsTheWalk) {
    AddProxy(w, 516, w, L"self", {{L"计算式", CObject(kPerUnit)}});
    AddProxy(g1, 516, c1, L"up", {{L"计算式", CObject(kPerUnit)}});
    ASSERT_TRUE(Run(w, 6, L"10"));
    EXPECT_EQ(Amounts({w, c1, g1, c2, r, c3}), (Strings{"10", "5", "10", "0", "30", "2"}));
}

TEST_F(SchemeItemTest, AVeryDeepTreeDoesNotExhaustTheStack) {
    constexpr int kDepth = 30000;
    HostNode* leaf = g1;
    // With content 1 each link takes over its parent's amount, so G1's 2 x 5 = 10 has to arrive
    // unchanged at the last one. An implementation that calls itself once per level would run out
    // of stack here.
    for (int i = 0; i < kDepth; ++i) leaf = Item(leaf, L"", L"1", 8.0);
    auto* cmd = new CSchemeItemModifyCmd(w, ModifyDataValue(2, L"10", Key(6)));
    ASSERT_TRUE(mgr.Execute(cmd));
    EXPECT_EQ(Text(leaf, 6), "10");
    // One nested command per item below W: C1, G1, the chain, C2, R, C3.
    EXPECT_EQ(cmd->GetSubCommandManager()->GetCount(), kDepth + 5);
    // Undo has to cope with the same depth as the execution.
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(Text(leaf, 6), "8");
}

// Type 5 and type 13 nodes each put one command on the manager. A node of another type and a null
// node put none, hence the count of 2.
TEST_F(SchemeItemTest, UpdateChildAmountRecomputesItemsAndEquipmentOnAManager) {
    frond::commkit::CommandManager sub;
    HostNode* item = Add(bill, 5, L"i", {{L"含量", CObject(L"2")}, {L"计算式", CObject(kPerUnit)}});
    HostNode* equipment = Add(bill, 13, L"e", {{L"含量", CObject(L"0.1")}});
    HostNode* other = Add(bill, 10, L"o", {{L"含量", CObject(L"1")}});
    VxPwCommonComand::UpdateChildAmount(&sub, item);
    VxPwCommonComand::UpdateChildAmount(&sub, equipment);
    VxPwCommonComand::UpdateChildAmount(&sub, other);
    VxPwCommonComand::UpdateChildAmount(&sub, nullptr);
    EXPECT_EQ(sub.GetCount(), 2);
    EXPECT_EQ(Amounts({item, equipment, other}), (Strings{"8", "0.1", ""}));
    // Without a manager nothing is computed: the new item stays without an amount.
    VxPwCommonComand::UpdateChildAmount(nullptr, Add(bill, 5, L"j", {{L"含量", CObject(L"3")}}));
    EXPECT_EQ(Text(Node(L"j"), 6), "");
    // One undo for each stored command. The items were created without an amount, and that is what
    // comes back, not a 0.
    sub.UndoLast(false);
    sub.UndoLast(false);
    EXPECT_EQ(Amounts({item, equipment}), (Strings{"", ""}));
}
