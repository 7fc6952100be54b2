// The pricing repairs of the after-paste notify: settlement fields against the clipboard, the
// bid stages' standard marks and proxy removals, industry settlement prices, norm coefficients
// and costs, split costs under simplified taxation, and the exact undo of all of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/field_reads.h"
#include "standin/ration_xs_table.h"
#include "tests/paste_fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::data::CObject;

// A cover paste with a dealt list of its own.
class ListedCoverCmd : public ZjFrondEx::cmd::CommandBaseEx,
                       public bll::reviseAnalyse::IReviseEvent {
public:
    // Takes over the pointers once, in the given order, so a test decides by its argument which
    // nodes count as pasted.
    explicit ListedCoverCmd(std::vector<IParallelNode*> nodes) {
        m_strCommandId = L"solvane.pw.itemLayercmd.coverpaste";
        for (IParallelNode* n : nodes) list_.Add(n);
    }
    // Makes no change of its own: removals and field writes seen after Execute come from the
    // notify.
    void ExecuteCommand() override {}
    int GetReviseType() override { return 2; }
    CVxList<IParallelNode*>* GetDealNodeList() override { return &list_; }
    CVxList<CStringW>* GetDealKeyList() override { return nullptr; }
    CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* GetModify() override { return nullptr; }
    bool isUndo() override { return false; }
    const wchar_t* GetProjectID() override { return L"P1"; }

private:
    CVxList<IParallelNode*> list_;
};

// P1.items ─ I1(2) ─ B1(3, status 新增) ; P1.schemes ─ S1(512) ─ SI1(514, 标准 1, 112 1)
class PricingTest : public vxtest::PasteTest {
protected:
    void SetUp() override {
        PasteTest::SetUp();
        host::HostProject& p = Project();
        i1 = Add(p.itemRoot, 2, L"I1", {{L"专业类型", CObject(L"架空线路工程")}});
        b1 = Add(i1, 3, L"B1", {{L"清单状态", CObject(L"新增")}});
        scheme = Add(p.schemeRoot, 512, L"S1");
        standard = Add(scheme, 514, L"SI1", {{L"标准", CObject(1)}, {L"标准调整", CObject(1)}});
    }
    // A consumption item under the bill with the settlement flag and both prices.
    HostNode* Priced(IParallelNode* parent, int flag) {
        // The two prices differ so that a swap would show: the market price belongs in field 307
        // and the budget price in 308.
        return Add(
            parent, 5, L"",
            {{L"结算标志", CObject(flag)}, {L"市场价", CObject(12.5)}, {L"预算价", CObject(10.0)}});
    }
    // An other-cost item (10) with a standard mark and a code, and a proxy standing for it.
    HostNode* StandardCost(const wchar_t* code) {
        // Builds the cost item alone, under I1; tests add the proxy with AddProxy where they need
        // it. The item thus lies outside the scheme tree that is pasted.
        return Add(i1, 10, L"", {{L"编码", CObject(code)}, {L"标准", CObject(1)}});
    }
    HostNode* i1 = nullptr;
    HostNode* b1 = nullptr;
    HostNode* scheme = nullptr;
    HostNode* standard = nullptr;
};

TEST_F(PricingTest, SettlementValuesFollowTheFlagTheBillStatusAndTheClipboard) {
    Prop(L"工程阶段", L"竣工结算");
    HostNode* flagged = Priced(b1, 1);
    HostNode* plain = Priced(b1, 0);
    HostNode* pasted = CopyPaste(b1, i1);
    // With flag 1 the market price 12.5 goes to 307 and the budget price 10 to 308. With flag 0
    // both fields get a written zero and are not left empty.
    EXPECT_EQ(Text(pasted->GetChild(0), 307), "12.5");
    EXPECT_EQ(Text(pasted->GetChild(0), 308), "10");
    EXPECT_EQ(pasted->GetChild(0)->GetFieldValue(Key(307))->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(Text(pasted->GetChild(1), 307), "0");
    EXPECT_EQ(Text(pasted->GetChild(1), 308), "0");
    // The newest clipboard item already carries settlement values on a consumption item.
    flagged->SetFieldValue(Key(307), CObject(20.0));
    // CopyPaste copies B1 anew, so the clipboard now carries the 20. The notify finds it there and
    // keeps it instead of writing the market price 12.5.
    pasted = CopyPaste(b1, i1);
    EXPECT_EQ(Text(pasted->GetChild(0), 307), "20");
    // Under a bill of another status the values stay as they came.
    b1->SetFieldValue(Key(124), CObject(L"合同内"));
    // Unlike both the market price 12.5 and the zero of an unflagged item, so a 7 on the copy can
    // be recognised as carried over.
    plain->SetFieldValue(Key(307), CObject(7.0));
    pasted = CopyPaste(b1, i1);
    EXPECT_EQ(Text(pasted->GetChild(1), 307), "7");
    // Other stages: nothing.
    Prop(L"工程阶段", L"招标控制价");
    // The status goes back to 新增, so the status of the bill cannot be the reason why 7 stays in
    // this stage.
    b1->SetFieldValue(Key(124), CObject(L"新增"));
    pasted = CopyPaste(b1, i1);
    EXPECT_EQ(Text(pasted->GetChild(1), 307), "7");
}

TEST_F(PricingTest, SettlementFlagOfMainMaterialsIsResetUnderNewBillsOnly) {
    Prop(L"工程阶段", L"竣工结算");
    Add(b1, 6, L"Z1", {{L"结算标志", CObject(1)}});
    // Z2 has no settlement flag: the reset to 0 is for a flag that is there and must not create
    // the field.
    Add(b1, 6, L"Z2");
    HostNode* pasted = CopyPaste(b1, i1);
    EXPECT_EQ(Text(pasted->GetChild(0), 56), "0");
    EXPECT_FALSE(host::HasField(pasted->GetChild(1), Key(56)));
    b1->SetFieldValue(Key(124), CObject(L"变更"));
    pasted = CopyPaste(b1, i1);
    EXPECT_EQ(Text(pasted->GetChild(0), 56), "1");
}

TEST_F(PricingTest, TenderControlPriceClearsStandardMarksOnlyUnderTheBillRules) {
    Prop(L"工程阶段", L"招标控制价");
    // 标准调整 is 0 already and 标准 is cleared all the same, so the adjustment flag is no condition in
    // this stage. 标记 holds 标 twice: 标准标项 becomes 准项, which shows that each 标 is taken out and not
    // just the first.
    HostNode* item =
        Add(scheme, 514, L"SI2",
            {{L"标准", CObject(1)}, {L"标准调整", CObject(0)}, {L"标记", CObject(L"标准标项")}});
    HostNode* cost =
        Add(item, 10, L"C1",
            {{L"标准", CObject(1)}, {L"标准调整", CObject(1)}, {L"标记", CObject(L"标费")}});
    HostNode* real = StandardCost(L"NT009");
    AddProxy(item, 516, real, L"X1", {{L"标准", CObject(1)}, {L"标记", CObject(L"代理标")}});
    for (const wchar_t* rule : {L"否", L"是"}) {
        Prop(L"Dravik清单计价", rule);
        HostNode* pasted = CopyPaste(item, scheme);
        bool applies = std::wstring(rule) == L"是";
        EXPECT_EQ(Text(pasted, L"标准"), applies ? "0" : "1");
        EXPECT_EQ(Text(pasted, 2), applies ? "准项" : "标准标项");
        EXPECT_EQ(Text(pasted->GetChild(0), L"标准"), applies ? "0" : "1");
        EXPECT_EQ(Text(pasted->GetChild(0), 112), applies ? "0" : "1");
        EXPECT_EQ(Text(pasted->GetChild(0), 2), applies ? "费" : "标费");
        EXPECT_EQ(Text(pasted->GetChild(1), L"标准"), applies ? "0" : "1");
        EXPECT_EQ(Text(pasted->GetChild(1), 2), applies ? "代理" : "代理标");
    }
    // The clearing is done on the pasted copies; the cost item they came from keeps its mark after
    // both rounds.
    EXPECT_EQ(Text(cost, L"标准"), "1");
}

TEST_F(PricingTest, BidQuotationDropsUnlistedStandardProxiesByTheCodeListOfTheBillRules) {
    Prop(L"工程阶段", L"投标报价");
    Prop(L"Dravik清单计价", L"是");
    struct Case {
        const wchar_t* newRules;
        const wchar_t* code;
        bool kept;
    };
    // The two code lists differ: NT001 is kept under 否 and dropped under 是, NT003 the other way
    // round, so a lookup in the wrong list fails in both directions.
    for (const Case& c : std::vector<Case>{{L"否", L"NT001", true},
                                           {L"否", L"NT002", true},
                                           {L"否", L"NT003", false},
                                           {L"是", L"NT003", true},
                                           {L"是", L"NT006", true},
                                           {L"是", L"NT001", false}}) {
        Prop(L"新清单规则", c.newRules);
        HostNode* real = StandardCost(c.code);
        HostNode* item = Add(scheme, 514, L"", {{L"标准", CObject(1)}, {L"标准调整", CObject(1)}});
        // The proxy is given no fields here. The code that decides is on the real item alone, so
        // it has to be read through the proxy.
        AddProxy(item, 516, real, L"");
        // Examined from the last pasted node to the first: the proxies below the item are judged
        // while the pasted item still has its adjustment flag, which it loses afterwards.
        HostNode* pasted = CopyPaste(item, scheme);
        std::string name = U8(std::wstring(c.newRules)) + " " + U8(std::wstring(c.code));
        EXPECT_EQ(pasted->GetChildCount(), c.kept ? 1 : 0) << name;
        EXPECT_EQ(Text(pasted, 112), "0") << name;
        // The hash is written as a consequence of a dropped proxy. When the proxy is kept, the
        // item loses its adjustment flag but gets no hashvalue field.
        EXPECT_EQ(host::HasField(pasted, L"hashvalue"), !c.kept) << name;
        // The source's proxy still stands for the item: it stays.
        EXPECT_TRUE(real->IsAttached()) << name;
    }
}

TEST_F(PricingTest, TheItemBehindADroppedProxyGoesUnlessAnotherProxyStandsForIt) {
    Prop(L"工程阶段", L"投标报价");
    Prop(L"Dravik清单计价", L"是");
    HostNode* real = StandardCost(L"NT009");
    HostNode* proxy = AddProxy(standard, 516, real, L"X1");
    ASSERT_EQ(i1->GetChild(1), real);
    // A cover paste whose list names the proxy's item: it goes too.
    ASSERT_TRUE(manager->Execute(new ListedCoverCmd({standard, proxy, real})));
    EXPECT_TRUE(proxy->IsDetached());
    EXPECT_TRUE(real->IsDetached());
    EXPECT_EQ(Model().LastCall(L"GetSchemeHashVal")->args[0], L"true");
    EXPECT_NE(Text(standard, L"stathashvalue"), "");
    // The cover paste did not make it: its removal is taken back with the paste.
    manager->UndoLast();
    EXPECT_EQ(i1->GetChild(1), real);
    EXPECT_FALSE(real->IsDetached());
    // A cover paste of a copied standard item whose source is gone: the item behind the copied
    // proxy was in the project before the paste and only that proxy stood for it, so it goes as
    // well, through a nested command undone and redone with the paste.
    HostNode* other = StandardCost(L"NT010");
    HostNode* source = Add(scheme, 514, L"SI3", {{L"标准", CObject(1)}, {L"标准调整", CObject(1)}});
    AddProxy(source, 516, other, L"X3");
    Copy({source});
    scheme->RemoveChild(scheme->GetChildCount() - 1);
    std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(Cover({standard}));
    EXPECT_EQ(standard->GetChildCount(), 0);
    EXPECT_TRUE(other->IsDetached());
    std::string after = vxtest::SnapshotAll();
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_FALSE(other->IsDetached());
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), after);
    ASSERT_TRUE(manager->UndoLast());
    // Another proxy still stands for it: it stays.
    AddProxy(b1, 516, other, L"X4");
    ASSERT_TRUE(Cover({standard}));
    EXPECT_EQ(standard->GetChildCount(), 0);
    EXPECT_FALSE(other->IsDetached());
}

TEST_F(PricingTest, HashesOfThePasteTargetAreWrittenAsIntegersAndUndoneWithThePaste) {
    Prop(L"工程阶段", L"投标报价");
    Prop(L"Dravik清单计价", L"是");
    // A string under the same key makes the change of kind to Int visible, and gives undo an
    // earlier value to bring back where stathashvalue is a field to take away.
    standard->SetFieldValue(L"hashvalue", CObject(L"old"));
    HostNode* real = StandardCost(L"NT009");
    HostNode* proxy = AddProxy(i1, 516, real, L"X1");
    std::string before = vxtest::SnapshotAll();
    // Here the proxy itself is the pasted node and the standard item is the target. The notify
    // drops it within the same command, so the node returned is no longer in the tree.
    HostNode* pasted = CopyPaste(proxy, standard);
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->IsDetached());
    EXPECT_EQ(standard->GetFieldValue(L"hashvalue")->GetKind(), CObject::Kind::Int);
    EXPECT_EQ(standard->GetFieldValue(L"stathashvalue")->GetKind(), CObject::Kind::Int);
    // Taken with the proxy gone and the hashes written: redo has to repeat the notify's changes
    // too, not just put the pasted proxy back.
    std::string after = vxtest::SnapshotAll();
    manager->UndoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    manager->RedoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

TEST_F(PricingTest, IndustrySettlementCopiesPricesOfConsumptionItemsAndMainMaterials) {
    Prop(L"工程阶段", L"竣工结算");
    // Market and budget price differ, so each field tells where its value came from: 125 and 127
    // take the market price, 126 takes the budget price.
    Add(b1, 5, L"W1", {{L"市场价", CObject(12.5)}, {L"预算价", CObject(10.0)}});
    Add(b1, 6, L"Z1", {{L"市场价", CObject(3.0)}, {L"预算价", CObject(2.0)}});
    Add(b1, 8, L"M1", {{L"市场价", CObject(3.0)}});
    for (const wchar_t* edition : {L"Ulvaro版", L"行业版"}) {
        Prop(L"地区插件", edition);
        HostNode* pasted = CopyPaste(b1, i1);
        bool industry = std::wstring(edition) == L"行业版";
        EXPECT_EQ(Text(pasted->GetChild(0), 125), industry ? "12.5" : "");
        EXPECT_EQ(Text(pasted->GetChild(0), 127), industry ? "12.5" : "");
        EXPECT_EQ(Text(pasted->GetChild(0), 126), industry ? "10" : "");
        // The main material's field 128 takes the budget price, hence 2 and not the market price
        // 3.
        EXPECT_EQ(Text(pasted->GetChild(1), 128), industry ? "2" : "");
        EXPECT_FALSE(host::HasField(pasted->GetChild(2), Key(125)));
    }
}

TEST_F(PricingTest, NormCoefficientsUnderSimplifiedTaxationAndCostsAlways) {
    host::SetRationXs(L"D1", 0.9, 1.03);
    HostNode* norm = Add(b1, 4, L"D1",
                         {{L"编码", CObject(L"D1")},
                          {L"定额调整系数", CObject(1.0)},
                          {L"计税调整系数", CObject(1.0)},
                          {L"单价", CObject(0.0)}});
    // 2.0 at 5.0 gives the cost of 10 expected in field 41. It is the same under both tax methods,
    // so the coefficients do not enter it.
    Add(norm, 7, L"L1", {{L"数量", CObject(2.0)}, {L"市场价", CObject(5.0)}});
    struct Case {
        const wchar_t* tax;
        const char* x133;
        const char* x132;
    };
    for (const Case& c : std::vector<Case>{{L"一般计税", "1", "1"}, {L"简易计税", "0.9", "1.03"}}) {
        Prop(L"计税方式", c.tax);
        Model().ClearCalls();
        HostNode* pasted = CopyPaste(b1, i1);
        IParallelNode* pastedNorm = pasted->GetChild(0);
        EXPECT_EQ(Text(pastedNorm, 133), c.x133);
        EXPECT_EQ(Text(pastedNorm, 132), c.x132);
        EXPECT_EQ(Text(pastedNorm, 41), "10");
        // Once, although the list names the norm item below the bill as well.
        EXPECT_EQ(Calls(L"CalcRationCost"), 1);
        EXPECT_EQ(Model().LastCall(L"CalcRationCost")->args[0], L"单价_定额重算");
    }
}

TEST_F(PricingTest, SplitItemsTakeTheSimplifiedCoefficientOnceAndAlwaysTheirCost) {
    HostNode* split = Add(b1, 5, L"W1", {{L"拆分", CObject(1)}, {L"计税调整系数", CObject(1.0)}});
    Add(split, 8, L"M1", {{L"含量", CObject(L"2")}, {L"市场价", CObject(5.0)}});
    Prop(L"计税方式", L"一般计税");
    HostNode* pasted = CopyPaste(b1, i1);
    EXPECT_EQ(Text(pasted->GetChild(0), 132), "1");
    EXPECT_EQ(Text(pasted->GetChild(0), 90), "10");
    Prop(L"计税方式", L"简易计税");
    pasted = CopyPaste(b1, i1);
    // The coefficient has to be set before the cost is worked out: 2 x 5.0 x 1.06 = 10.6. In the
    // other order field 90 would stay at 10.
    EXPECT_EQ(Text(pasted->GetChild(0), 132), "1.06");
    EXPECT_EQ(Text(pasted->GetChild(0), 90), "10.6");
    // A second paste of the pasted bill leaves 1.06 as it is.
    pasted = CopyPaste(pasted, i1);
    // Applied a second time, the coefficient would give 1.06 x 1.06 = 1.1236.
    EXPECT_EQ(Text(pasted->GetChild(0), 132), "1.06");
}

TEST_F(PricingTest, UndoOfAPasteGivesBackTheItemsItsProxiesStandForExactly) {
    Prop(L"计税方式", L"简易计税");
    // The split item stands beside the bill, which holds just a proxy for it. The repair therefore
    // changes a node outside the pasted copy, and removing the copy would not take it back.
    HostNode* split = Add(i1, 5, L"W1", {{L"拆分", CObject(1)}, {L"计税调整系数", CObject(1)}});
    Add(split, 8, L"M1", {{L"含量", CObject(L"2")}, {L"市场价", CObject(5.0)}});
    AddProxy(b1, 516, split, L"X1");
    std::string before = vxtest::SnapshotAll();
    ASSERT_NE(CopyPaste(b1, i1), nullptr);
    EXPECT_EQ(Text(split, 132), "1.06");
    EXPECT_EQ(Text(split, 90), "10.6");
    std::string after = vxtest::SnapshotAll();
    manager->UndoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    manager->RedoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), after);
    // Undoing once more after the redo shows that the redone repairs can be taken back as fully as
    // the first ones.
    manager->UndoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(PricingTest, UndoOfACoverPasteGivesBackTheTargetsWithoutTheRepairsAndRedoWithThem) {
    Prop(L"工程阶段", L"竣工结算");
    Prop(L"计税方式", L"简易计税");
    HostNode* source = Add(i1, 2, L"S", {{L"专业类型", CObject(L"配电站房工程")}});
    HostNode* bill = Add(source, 3, L"B2", {{L"清单状态", CObject(L"新增")}});
    Priced(bill, 0);
    HostNode* split = Add(bill, 5, L"W2", {{L"拆分", CObject(1)}, {L"计税调整系数", CObject(1)}});
    Add(split, 8, L"M2", {{L"含量", CObject(L"1")}, {L"市场价", CObject(4.0)}});
    // The ratio 30 and the child B9 are what the cover paste replaces, so undo has to bring both
    // back.
    HostNode* target = Add(i1, 2, L"T", {{L"计取比例", CObject(30)}});
    Add(target, 3, L"B9");
    Copy({source});
    std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(Cover({target}));
    EXPECT_EQ(Text(target, 85), "100");
    EXPECT_EQ(Text(target->GetChild(0)->GetChild(0), 307), "0");
    // The bill has taken B9's place as child 0, with the split item behind the priced one. Its
    // cost is 1 x 4.0 x 1.06 = 4.24.
    EXPECT_EQ(Text(target->GetChild(0)->GetChild(1), 90), "4.24");
    std::string after = vxtest::SnapshotAll();
    manager->UndoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    manager->RedoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

}  // namespace
