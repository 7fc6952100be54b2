// The batch steps of the after-paste notify: the frame-batch reset and the industry-batch amount
// of pasted bill items, the undo flag that skips them, and exact undo of the paste with its batch
// values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "standin/project_list.h"
#include "tests/paste_fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::U8;
using ZjFrondEx::data::CObject;

constexpr const wchar_t* kFrame = L"框招批次清单";
constexpr const wchar_t* kIndustry = L"行业批次清单";

// P1, a batch project: I1(2) ─ B1(3) ─ W1(5)
//                             └ B2(3)
// Batch tree: SP1 (S1) and, inside a group, SP2 (S2). B1 holds 3 in S1 and 1 in S2, B2 0 in S1.
class AfterPasteBatchTest : public vxtest::PasteTest {
protected:
    void SetUp() override {
        PasteTest::SetUp();
        host::HostProject& p = Project();
        i1 = Add(p.itemRoot, 2, L"I1", {{L"专业类型", CObject(L"架空线路工程")}});
        b1 = Add(i1, 3, L"B1",
                 {{L"数量", CObject(4.0)},
                  {L"含量", CObject(L"4")},
                  {L"多算式", CObject(L"4=4")},
                  {L"子工程数量", CObject(L"S1:3;S2:1")}});
        w1 = Add(b1, 5, L"W1", {{L"含量", CObject(L"1")}});
        b2 = Add(i1, 3, L"B2", {{L"数量", CObject(2.0)}, {L"含量", CObject(L"2")}});
        model = &host::MakeBatchModel(p);
        sp1 = Model().NewSubProject(L"S1", L"SP1");
        sp2 = Model().NewSubProject(L"S2", L"SP2");
        p.batchRoot->InsertChild(0, sp1);
        HostNode* group = Add(p.batchRoot, 771, L"G1");
        group->InsertChild(0, sp2);
        Table(b1)->SetValue(L"S1", L"数量", CObject(3.0));
        Table(b1)->SetValue(L"S2", L"数量", CObject(1.0));
        Table(b2)->SetValue(L"S1", L"数量", CObject(0.0));
    }
    model::pc::IValueTable* Table(IParallelNode* bill) { return model->GetValueTable(bill); }
    // The batch value's text, "(none)" when there is none.
    std::string Value(IParallelNode* bill, const wchar_t* subId) {
        model::pc::IValueTable* table = Table(bill);
        CObject* value = table ? table->GetValue(subId, L"数量") : nullptr;
        return value ? U8(value->ToString()) : "(none)";
    }
    void Select(IParallelNode* node) { host::ProjectList::Get().Select(node); }

    HostNode* i1 = nullptr;
    HostNode* b1 = nullptr;
    HostNode* w1 = nullptr;
    HostNode* b2 = nullptr;
    HostNode* sp1 = nullptr;
    HostNode* sp2 = nullptr;
    host::PcModel* model = nullptr;
};

}  // namespace

TEST_F(AfterPasteBatchTest, OutsideTheTwoBatchModesNeitherStepChangesAnything) {
    Select(sp1);
    for (const wchar_t* mode : {L"", L"批次清单", L"行业批次"}) {
        Prop(L"批次工程模式", mode);
        Model().ClearCalls();
        Copy({b1});
        HostNode* pasted = First(Paste(i1));
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(Value(pasted, L"S1"), "(none)") << U8(std::wstring(mode));
        EXPECT_EQ(Text(pasted, L"含量"), "4");
        EXPECT_EQ(Text(pasted, L"子工程数量"), "S1:3;S2:1");
        EXPECT_EQ(Calls(L"GetNewCmdById"), 0);
        EXPECT_EQ(Calls(L"SetValue"), 0);
    }
}

TEST_F(AfterPasteBatchTest, FrameBatchZeroesEveryPastedBillInEverySubProjectAndResetsItOnce) {
    Prop(L"批次工程模式", kFrame);
    Copy({i1});
    Model().ClearCalls();
    ASSERT_NE(Paste(Project().itemRoot), nullptr);
    for (const wchar_t* id : {L"B1~1", L"B2~1"}) {
        HostNode* bill = Node(id);
        ASSERT_NE(bill, nullptr);
        for (const wchar_t* sub : {L"S1", L"S2"}) {
            EXPECT_EQ(Value(bill, sub), "0") << U8(std::wstring(id));
            EXPECT_EQ(Table(bill)->GetValue(sub, L"数量")->GetKind(), CObject::Kind::Double);
        }
        EXPECT_EQ(Text(bill, L"含量"), "");
        EXPECT_EQ(bill->GetFieldValue(L"含量")->GetKind(), CObject::Kind::Text);
        EXPECT_EQ(Text(bill, L"多算式"), "");
    }
    // Two bills in two sub-projects; one host command per bill, with the two records.
    EXPECT_EQ(Calls(L"SetValue"), 4);
    EXPECT_EQ(Calls(L"GetNewCmdById"), 2);
    ASSERT_EQ(Calls(L"CQuantityItemModifyCmd"), 2);
    const host::Call* call = Model().LastCall(L"CQuantityItemModifyCmd");
    EXPECT_EQ(call->args, (std::vector<std::wstring>{L"含量", L"", L"多算式", L""}));
    EXPECT_EQ(call->nodes, std::vector<IParallelNode*>{Node(L"B2~1")});
    // Amounts, project items and consumption items keep what they brought.
    EXPECT_EQ(Text(Node(L"B1~1"), L"数量"), "4");
    EXPECT_EQ(Text(Node(L"W1~1"), L"含量"), "1");
    EXPECT_EQ(Node(L"I1~1")->GetFieldValue(L"含量"), nullptr);
}

// Step 6 runs between the industry settlement copy (5) and the edition codes (7), step 11 after
// the full codes (10) and before the norm costs (13).
TEST_F(AfterPasteBatchTest, BatchStepsRunInTheirPlacesOfTheSequence) {
    Add(b1, 4, L"D1");
    Select(sp1);
    struct Case {
        const wchar_t* mode;
        std::vector<std::wstring> order;
    };
    const Case cases[] = {
        {kFrame, {L"IsHyJsPrj", L"GetNewCmdById", L"GetBillCodeMaxCount"}},
        {kIndustry, {L"GetBillCodeMaxCount", L"GetPrjListSelcetedNode", L"CalcRationCost"}},
    };
    for (const Case& c : cases) {
        Prop(L"批次工程模式", c.mode);
        Copy({b1});
        Model().ClearCalls();
        ASSERT_NE(Paste(i1), nullptr);
        std::vector<std::wstring> order;
        for (const host::Call& call : Model().Calls())
            if (std::find(c.order.begin(), c.order.end(), call.op) != c.order.end() &&
                (order.empty() || order.back() != call.op))
                order.push_back(call.op);
        EXPECT_EQ(order, c.order) << U8(std::wstring(c.mode));
    }
}

TEST_F(AfterPasteBatchTest, ABillWithoutAValueTableIsNotReset) {
    Prop(L"批次工程模式", kFrame);
    Copy({b1});
    auto* paste = new ZjFrondEx::cmd::CPasteCmd(i1, -1);
    // The host made the copy before the paste runs; the model marks it as having no table.
    HostNode* copy = dynamic_cast<HostNode*>(paste->PastedNodes().front());
    model->Enrol(copy);
    model->Withdraw(copy);
    Model().ClearCalls();
    ASSERT_TRUE(manager->Execute(paste));
    EXPECT_EQ(Calls(L"GetNewCmdById"), 0);
    EXPECT_EQ(Text(copy, L"含量"), "4");
}

TEST_F(AfterPasteBatchTest, NeitherBatchStepRunsForAPasteRunAsAnUndo) {
    Select(sp1);
    for (const wchar_t* mode : {kFrame, kIndustry}) {
        Prop(L"批次工程模式", mode);
        Copy({b1});
        Model().ClearCalls();
        HostNode* pasted = First(Paste(i1, true));
        ASSERT_NE(pasted, nullptr);
        EXPECT_TRUE(notify->TEST_LastPasteWasUndo());
        EXPECT_EQ(Calls(L"GetNewCmdById"), 0) << U8(std::wstring(mode));
        EXPECT_EQ(Calls(L"GetPrjListSelcetedNode"), 0);
        EXPECT_EQ(Calls(L"SetValue"), 0);
        EXPECT_EQ(Text(pasted, L"子工程数量"), "S1:3;S2:1");
        // The other steps still run.
        EXPECT_GT(Calls(L"GetBillCodeMaxCount"), 0);
    }
}

TEST_F(AfterPasteBatchTest, IndustryBatchAmountGoesToTheOneSelectedSubProject) {
    Prop(L"批次工程模式", kIndustry);
    host::HostProject& other = Project(L"P2");
    host::MakeBatchModel(other);
    HostNode* foreign = Model().NewSubProject(L"S1", L"SPX");
    other.batchRoot->InsertChild(0, foreign);
    struct Case {
        const char* name;
        IParallelNode* selected;
        const char* s1;         // the pasted bill's value in S1
        const char* subAmount;  // its "子工程数量"
    };
    const Case cases[] = {
        {"one sub-project", sp1, "4", ""},
        {"one sub-project inside a group", sp2, "(none)", ""},
        {"no selection", nullptr, "(none)", "S1:3;S2:1"},
        {"the batch root: two sub-projects", Project().batchRoot, "(none)", "S1:3;S2:1"},
        {"a project item: no sub-project", i1, "(none)", ""},
        {"a sub-project of another project", foreign, "(none)", "S1:3;S2:1"},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        Copy({b1});
        HostNode* pasted = First(Paste(i1));
        ASSERT_NE(pasted, nullptr) << c.name;
        EXPECT_EQ(Value(pasted, L"S1"), c.s1) << c.name;
        EXPECT_EQ(Text(pasted, L"子工程数量"), c.subAmount) << c.name;
        EXPECT_EQ(Text(pasted, L"含量"), "4") << c.name;
        EXPECT_EQ(Value(pasted, L"S2"), c.selected == sp2 ? "4" : "(none)") << c.name;
    }
    EXPECT_EQ(Model().CallCount(L"GetNewCmdById"), 0);
}

// A cover paste onto an existing bill: its batch values were there before the paste, so the undo
// gives them back and the redo the repaired ones.
TEST_F(AfterPasteBatchTest, CoverPasteOntoABillIsUndoneWithItsBatchValuesAndRedoneWithTheRepair) {
    struct Case {
        const wchar_t* mode;
        const char* s1;
        const char* s2;
    };
    for (const Case& c : {Case{kFrame, "0", "0"}, Case{kIndustry, "4", "7"}}) {
        Prop(L"批次工程模式", c.mode);
        Select(sp1);
        Table(b2)->SetValue(L"S2", L"数量", CObject(7));
        Copy({b1});
        std::string before = vxtest::SnapshotAll();
        ASSERT_TRUE(Cover({b2}));
        EXPECT_EQ(Value(b2, L"S1"), c.s1) << U8(std::wstring(c.mode));
        EXPECT_EQ(Value(b2, L"S2"), c.s2);
        EXPECT_NE(notify->TEST_NestedManager(manager->GetLastCommand()), nullptr);
        std::string after = vxtest::SnapshotAll();
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before) << U8(std::wstring(c.mode));
        EXPECT_EQ(Table(b2)->GetValue(L"S2", L"数量")->GetKind(), CObject::Kind::Int);
        ASSERT_TRUE(manager->RedoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), after);
        ASSERT_TRUE(manager->UndoLast());
    }
}

// In an industry-batch bill project a bill's amount is the sum of its sub-project amounts: a
// cover paste in one sub-project stores the pasted amount there and the target's amount and
// content become the sum with what its other sub-projects keep. A pasted bill holds only the one.
TEST_F(AfterPasteBatchTest, IndustryCoverPasteKeepsTheBillsAmountTheSumOfItsSubProjects) {
    Prop(L"批次工程模式", kIndustry);
    Select(sp1);
    Copy({b1});
    struct Case {
        const char* name;
        bool otherSubProject;  // b2 holds 7 in S2
        const char* amount;
    };
    for (const Case& c : {Case{"amounts in another sub-project", true, "11"},
                          Case{"no other amount", false, "4"}}) {
        if (c.otherSubProject) Table(b2)->SetValue(L"S2", L"数量", CObject(7.0));
        ASSERT_TRUE(Cover({b2})) << c.name;
        EXPECT_EQ(Value(b2, L"S1"), "4") << c.name;
        EXPECT_EQ(Text(b2, L"数量"), c.amount) << c.name;
        EXPECT_EQ(Text(b2, L"含量"), c.amount) << c.name;
        ASSERT_TRUE(manager->UndoLast());
        Table(b2)->RemoveValue(L"S2", L"数量");
    }
    HostNode* pasted = First(Paste(i1));
    EXPECT_EQ(Text(pasted, L"数量"), "4");
    EXPECT_EQ(Value(pasted, L"S1"), "4");
}

// The whole project, batch values included, reads as before after the undo of a paste of a
// project item with its bills, and as after the paste after the redo.
TEST_F(AfterPasteBatchTest, UndoAndRedoOfAPasteGiveBackTheWholeProjectExactly) {
    Select(sp2);
    for (const wchar_t* mode : {kFrame, kIndustry}) {
        Prop(L"批次工程模式", mode);
        Copy({i1});
        std::string before = vxtest::SnapshotAll();
        ASSERT_NE(Paste(Project().itemRoot), nullptr);
        std::string after = vxtest::SnapshotAll();
        EXPECT_NE(after, before);
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before) << U8(std::wstring(mode));
        ASSERT_TRUE(manager->RedoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), after) << U8(std::wstring(mode));
    }
}
