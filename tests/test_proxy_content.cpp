// A content change through a consumption-item proxy: the proxy keeps the content given, and the
// item it stands for keeps an amount that follows from its own content and formula.
#include <gtest/gtest.h>

#include <string>

#include "commands/CSchemeItemModifyCmd.h"
#include "domain/quantity.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// pi ─ B (10) ─ W (content 0.2 per unit, 2) ─ P (516 → X, formula 含量*父级量+1, content 5)
//    ─ B2 (3) ─ X (content 2, formula and relation as the case says)
class ProxyContentTest : public vxtest::HostTest {
protected:
    void Build(const wchar_t* formula, const wchar_t* relation, double amount) {
        host::HostModel::Reset();
        HostNode* pi = Add(Project().itemRoot, 2, L"pi", {{L"专业类型", CObject(L"架空线路工程")}});
        HostNode* b = Add(pi, 3, L"B", {{L"数量", CObject(10.0)}});
        HostNode* w = Add(b, 5, L"W",
                          {{L"含量", CObject(L"0.2")},
                           {L"计算式", CObject(L"含量*父级量")},
                           {L"数量", CObject(2.0)}});
        HostNode* b2 = Add(pi, 3, L"B2", {{L"数量", CObject(3.0)}});
        x = Add(b2, 5, L"X",
                {{L"含量", CObject(L"2")},
                 {L"计算式", CObject(formula)},
                 {L"关联父级量", CObject(relation)},
                 {L"数量", CObject(amount)}});
        proxy = AddProxy(w, 516, x, L"P",
                         {{L"计算式", CObject(L"含量*父级量+1")}, {L"含量", CObject(L"5")}});
    }
    // The amount the item's own content and formula give.
    double OwnAmount(IParallelNode* item) {
        double amount = 0;
        const CStringW error =
            common::tool::CalcWastageAmount(common::tool::UpdateRootNodeFormula(item, true),
                                            item->GetFieldValue(Key(8))->ToString(), item, amount);
        EXPECT_EQ(U8(error), "");
        return amount;
    }
    HostNode* x = nullptr;
    HostNode* proxy = nullptr;
};

}  // namespace

// The content goes to the proxy, the item keeps its own; the item's amount is what its own
// content and formula give (a stale amount included), not the one the proxy's content would
// give. Undo and redo are exact.
TEST_F(ProxyContentTest, TheItemsAmountFollowsItsOwnContentAndFormula) {
    const struct {
        const char* name;
        const wchar_t* formula;
        const wchar_t* relation;
        double stored;
        const char* amount;
    } cases[] = {
        {"a total", L"含量", L"0", 2.0, "2"},
        {"a stale total", L"含量", L"0", 9.0, "2"},
        // Per unit of the amount of the proxy's parent W, as the host counts the parent amount
        // of an item that a proxy stands for.
        {"per unit", L"含量*父级量", L"1", 20.0, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.formula, c.relation, c.stored);
        const std::string before = vxtest::SnapshotAll();
        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(new CSchemeItemModifyCmd(proxy, ModifyDataValue(3, L"7", Key(8)))))
            << U8(mgr.LastError());
        EXPECT_EQ(Text(proxy, 8), "7");
        EXPECT_EQ(Text(x, 8), "2");
        EXPECT_EQ(Text(x, 6), c.amount);
        EXPECT_DOUBLE_EQ(x->GetFieldValue(Key(6))->ToDouble(), OwnAmount(x));
        const std::string executed = vxtest::SnapshotAll();
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        ASSERT_TRUE(mgr.RedoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), executed);
    }
}

// Without a proxy the content given is the item's own, and its amount follows it.
TEST_F(ProxyContentTest, AContentGivenToTheItemItselfSetsItsAmount) {
    Build(L"含量", L"0", 2.0);
    host::HostCommandManager mgr;
    ASSERT_TRUE(mgr.Execute(new CSchemeItemModifyCmd(x, ModifyDataValue(3, L"7", Key(8)))));
    EXPECT_EQ(Text(x, 8), "7");
    EXPECT_EQ(Text(x, 6), "7");
}
