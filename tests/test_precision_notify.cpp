// The precision notify: amounts of the scheme nodes, the quantity editor's nodes and the resources
// recomputed and rounded after a change of the precision, then the batch amounts of batch-cost
// projects.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "notify/CPwPrecisionCmdNotify.h"
#include "standin/batch_model.h"
#include "standin/precision.h"
#include "standin/precision_cmd.h"
#include "standin/quantity_editor.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::U8;
using ZjFrondEx::cmd::CModifyCmd;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// The notify's own steps, reached for the tests.
class OpenNotify : public CPwPrecisionCmdNotify {
public:
    using CPwPrecisionCmdNotify::GetKindNodes;
    using CPwPrecisionCmdNotify::IsNestedWastage;
    using CPwPrecisionCmdNotify::ReCalcPrecision;
};

// Gives the node a unit, a formula, a content, a relation code and the amount 99.
HostNode* Amounted(HostNode* node, const wchar_t* unit, const wchar_t* formula,
                   const wchar_t* content = L"", const wchar_t* relation = L"1") {
    // These five fields are what the tests vary. The names and units matter because the places are
    // looked up by them, and the formula decides whether the content and the parent's amount are
    // read.
    node->SetFieldValue(L"单位", CObject(unit));
    node->SetFieldValue(L"计算式", CObject(formula));
    node->SetFieldValue(L"含量", CObject(content));
    // The default "1" makes the amount per unit of the parent. A "0", or no field at all, makes it
    // a total, which counts for a consumption item that lies inside another one.
    node->SetFieldValue(L"关联父级量", CObject(relation));
    // 99 is a value none of the formulas in these tests gives, so an amount that still reads 99
    // proves that the node was not recomputed.
    node->SetFieldValue(L"数量", CObject(99.0));
    return node;
}

// P1 with the precision 清单 2, 消耗量 kg 1, 方案 0, 人工 0, default 3:
//   I1 ─ B1 (3, m, "10/3")            ─ W1 (5, kg, 0.12345 per unit of B1)
//                                       └ W11 (5, kg, a total of 1.234567: nested, 4 places)
//      └ B2 (3, kind 0, "1.26")       ─ W2 (5, kg, "含量" 1.26)
//   RS (2, 人材机) ─ RC ─ L1 (7, "1.26") and M1 (8, no formula)
//   scheme S1 (512, "2.5") ─ SI1 (514)
class PrecisionNotifyTest : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::HostProject& p = Project();
        settings = &host::MakePrecisionSettings(p);
        // An entry with an empty unit serves units that have no entry of their own: B1 is measured
        // in m, yet takes these 2 places.
        settings->SetEntry(L"清单", L"", 2);
        settings->SetEntry(L"消耗量", L"kg", 1);
        settings->SetEntry(L"方案", L"", 0);
        settings->SetEntry(L"人工", L"", 0);
        // The default serves what no entry matches. A consumption item in m falls through to 3
        // places, because 消耗量 is set for kg only.
        settings->SetDefault(3);
        HostNode* i1 = Add(p.itemRoot, 2, L"I1");
        b1 = Amounted(Add(i1, 3, L"B1"), L"m", L"10/3");
        w1 = Amounted(Add(b1, 5, L"W1"), L"kg", L"含量*父级量", L"0.12345");
        w11 = Amounted(Add(w1, 5, L"W11"), L"kg", L"含量", L"1.234567", L"0");
        b2 = Amounted(Add(i1, 3, L"B2"), L"m", L"1.26");
        // The other nodes keep the kind they were made with. B2 alone is set to 0, so that it and
        // W2 below it show the difference between the full and the partial update.
        b2->SetKind(0);
        w2 = Amounted(Add(b2, 5, L"W2"), L"kg", L"含量", L"1.26", L"0");
        HostNode* summary = Add(p.itemRoot, 2, L"RS", {{L"专业类型", CObject(L"人材机")}});
        HostNode* container = Add(summary, 2, L"RC");
        l1 = Amounted(Add(container, 7, L"L1"), L"工日", L"1.26");
        // The amount is an integer here and there is no formula, so a recomputation shows twice:
        // the value becomes 0 and the kind becomes that of a double.
        m1 = Add(container, 8, L"M1", {{L"数量", CObject(5)}});
        s1 = Amounted(Add(p.schemeRoot, 512, L"S1"), L"", L"2.5");
        Add(s1, 514, L"SI1");
        // The walk for the partial update asks the open editor which nodes it accepts, and without
        // an editor it finds none.
        host::OpenQuantityEditor(L"P1");
        // The notify is created by its registered name and then cast, so the setup also checks
        // that the name leads to this class.
        notify.reset(
            dynamic_cast<CPwPrecisionCmdNotify*>(createObject(L"solvane.ui.PwPrecisionCmdNotify")));
        ASSERT_NE(notify, nullptr);
        notify->SetNotifyParam({L"工程ID", L"P1"});
    }
    void TearDown() override {
        notify.reset();
        HostTest::TearDown();
    }
    // Answers the text and the kind number, as in "3.33#2" for a double, or "-" without the field.
    // The kind tells a written double from an integer that reads the same.
    std::string Amount(IParallelNode* node) {
        CObject* v = node->GetFieldValue(L"数量");
        return v ? U8(v->ToString()) + "#" + std::to_string(static_cast<int>(v->GetKind())) : "-";
    }

    // Only the notify is owned by the fixture. The settings and the nodes are plain pointers into
    // the host model and must not be deleted here.
    host::PrecisionSettings* settings = nullptr;
    HostNode* b1 = nullptr;
    HostNode* w1 = nullptr;
    HostNode* w11 = nullptr;
    HostNode* b2 = nullptr;
    HostNode* w2 = nullptr;
    HostNode* l1 = nullptr;
    HostNode* m1 = nullptr;
    HostNode* s1 = nullptr;
    std::unique_ptr<CPwPrecisionCmdNotify> notify;
};

TEST_F(PrecisionNotifyTest, FullUpdateRecomputesEveryEditorNodeAndClearsTheRequest) {
    settings->SetNeedUpdateAll(true);
    Model().ClearCalls();
    notify->CommandExecuteComplate(nullptr);
    EXPECT_EQ(Amount(b1), "3.33#2");
    EXPECT_EQ(Amount(w1), "0.4#2") << "0.12345 x 3.33, kg takes 1 place";
    EXPECT_EQ(Amount(w11), "1.2346#2") << "nested: 4 places whatever kg takes";
    EXPECT_EQ(Amount(b2), "1.26#2") << "a node of another kind is in the full update";
    EXPECT_EQ(Amount(w2), "1.3#2");
    EXPECT_EQ(Amount(s1), "3#2") << "scheme, 0 places";
    EXPECT_EQ(Amount(l1), "1#2") << "resource, 0 places";
    EXPECT_EQ(Amount(m1), "5#1") << "no formula: the stored amount stays, value and kind";
    EXPECT_FALSE(settings->NeedUpdateAll());
    ASSERT_EQ(Model().CallCount(L"SetNeedUpdateAll"), 1);
    EXPECT_EQ(Model().LastCall(L"SetNeedUpdateAll")->args, std::vector<std::wstring>{L"off"});
}

// Without the request the item tree is filtered by the editor, but the scheme nodes and the
// resources are recomputed as in the full update.
TEST_F(PrecisionNotifyTest, WithoutTheRequestOnlyNodesReachedThroughKindOneAreUpdated) {
    Model().ClearCalls();
    notify->CommandExecuteComplate(nullptr);
    EXPECT_EQ(Amount(b1), "3.33#2");
    EXPECT_EQ(Amount(w1), "0.4#2");
    EXPECT_EQ(Amount(w11), "1.2346#2");
    EXPECT_EQ(Amount(b2), "99#2") << "kind 0: not updated";
    EXPECT_EQ(Amount(w2), "99#2") << "below a node of kind 0: not reached";
    EXPECT_EQ(Amount(s1), "3#2");
    EXPECT_EQ(Amount(l1), "1#2");
    EXPECT_EQ(Model().CallCount(L"SetNeedUpdateAll"), 0) << "the request is left alone";
}

// I1 is walked through without being listed, whereas B2 is left out together with everything below
// it. The order is parent first, which the recomputation relies on when a formula reads the
// parent's amount.
TEST_F(PrecisionNotifyTest, KindWalkTakesWhatTheEditorAcceptsDepthFirst) {
    OpenNotify open;
    CVxList<IParallelNode*> list;
    open.GetKindNodes(Project().itemRoot, list);
    std::vector<IParallelNode*> got;
    for (int i = 0; i < list.GetCount(); ++i) got.push_back(list[i]);
    EXPECT_EQ(got, (std::vector<IParallelNode*>{b1, w1, w11}));
    // The same tree now gives an empty list, so the filter is the editor that is open at the time
    // of the call.
    host::CloseQuantityEditor();
    CVxList<IParallelNode*> none;
    open.GetKindNodes(Project().itemRoot, none);
    EXPECT_EQ(none.GetCount(), 0) << "no editor accepts nothing";
}

TEST_F(PrecisionNotifyTest, NothingChangesWithoutProjectTreeOrSettings) {
    const struct {
        const char* name;
        const wchar_t* projectId;
    } cases[] = {{"no project id", L""},
                 {"unknown project", L"P9"},
                 {"empty item tree", L"P2"},
                 {"no settings", L"P3"}};
    // P2 gets settings but no item nodes, P3 an item node but no settings, and P9 is never
    // created, so each case lacks exactly one thing.
    Project(L"P2");
    host::MakePrecisionSettings(Project(L"P2"));
    Amounted(Add(Project(L"P3").itemRoot, 3, L"B9"), L"m", L"1.2345");
    // Taken after P2 and P3 are built, because it covers all projects. P1 still holds its 99s in
    // it, so a notify that fell back to P1 would be caught as well.
    const std::string before = vxtest::SnapshotAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a notify of its own, since the one of the fixture is already bound to P1.
        std::unique_ptr<CPwPrecisionCmdNotify> other(
            dynamic_cast<CPwPrecisionCmdNotify*>(createObject(L"solvane.ui.PwPrecisionCmdNotify")));
        other->SetNotifyParam({L"工程ID", c.projectId});
        other->CommandExecuteComplate(nullptr);
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

// An item is nested when both it and its direct parent are of type 5 and the relation is not "1".
// Changing any one of these gives the places of the settings again.
TEST_F(PrecisionNotifyTest, ConsumptionItemInsideAnotherKeepsFourPlaces) {
    OpenNotify open;
    HostNode* bill = Add(Project().itemRoot, 3, L"B");
    HostNode* parent = Add(bill, 5, L"P");
    const struct {
        const char* name;
        IParallelNode* parent;
        int type;
        const wchar_t* relation;  // nullptr: no field
        bool nested;
    } cases[] = {
        {"total under an item", parent, 5, L"0", true},
        {"no relation field", parent, 5, nullptr, true},
        {"per unit of the item", parent, 5, L"1", false},
        {"under a bill", bill, 5, L"0", false},
        {"other cost under an item", parent, 10, L"0", false},
        {"no parent", nullptr, 5, L"0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostNode* node = Add(c.parent, c.type, L"",
                             {{L"单位", CObject(L"kg")},
                              {L"计算式", CObject(L"含量")},
                              {L"含量", CObject(L"1.234567")}});
        if (c.relation) node->SetFieldValue(L"关联父级量", CObject(c.relation));
        EXPECT_EQ(open.IsNestedWastage(node), c.nested);
        CVxList<IParallelNode*> list{node};
        // The list and the project id are all this step needs: the notify has no parameter set
        // here, and the nodes are not checked against the editor.
        open.ReCalcPrecision(&list, L"P1");
        // From 1.234567, nested gives 4 places (1.2346), type 10 falls to the default of 3
        // (1.235), and the others take the 1 place set for kg (1.2).
        const char* expected = c.nested ? "1.2346#2" : c.type == 10 ? "1.235#2" : "1.2#2";
        EXPECT_EQ(Amount(node), expected);
    }
    EXPECT_FALSE(open.IsNestedWastage(nullptr));
}

// The number of amount recomputations of a node whose formula reads its parent's amount.
int Recomputations(host::HostModel& model, IParallelNode* node) {
    // The asking node comes first in the logged call, so counting those entries counts the
    // evaluations. A formula without 父级量 logs none and would count as 0.
    int n = 0;
    for (const host::Call& c : model.Calls())
        if (c.op == L"GetParentNodeAmount" && c.nodes.front() == node) ++n;
    return n;
}

TEST_F(PrecisionNotifyTest, DependentListsAreFollowedToAnyDepthAndLoopsEnd) {
    OpenNotify open;
    HostNode* under = Add(Project().itemRoot, 3, L"B", {{L"数量", CObject(2.0)}});
    auto norm = [&](const wchar_t* id) {
        return Amounted(Add(under, 4, id), L"m", L"含量*父级量", L"1.23456");
    };
    auto lists = [](HostNode* owner, std::vector<IParallelNode*> nodes) {
        for (IParallelNode* n : nodes) owner->GetChildList(true)->Add(n);
    };
    const struct {
        const char* name;
        std::function<std::vector<HostNode*>()> build;  // the first is given; all are expected
        std::vector<int> times;                         // recomputations of each
    } cases[] = {
        {"a chain three deep",
         [&] {
             HostNode *r1 = norm(L"R1"), *r2 = norm(L"R2"), *r3 = norm(L"R3"),
                      *y = Amounted(Add(under, 5, L"Y"), L"m", L"含量*父级量", L"1.23456");
             lists(r1, {r2});
             lists(r2, {r3});
             lists(r3, {y});
             return std::vector<HostNode*>{r1, r2, r3, y};
         },
         {1, 1, 1, 1}},
        {"two lists sharing a node (computed once, after both)",
         [&] {
             HostNode *r1 = norm(L"R1"), *r2 = norm(L"R2"), *r3 = norm(L"R3"), *y = norm(L"Y");
             lists(r1, {r2, r3});
             lists(r2, {y});
             lists(r3, {y});
             return std::vector<HostNode*>{r1, r2, r3, y};
         },
         {1, 1, 1, 1}},
        {"a node that lists itself",
         [&] {
             HostNode* r1 = norm(L"R1");
             lists(r1, {r1});
             return std::vector<HostNode*>{r1};
         },
         {1}},
        {"two nodes that list each other",
         [&] {
             HostNode *r1 = norm(L"R1"), *r2 = norm(L"R2");
             lists(r1, {r2});
             lists(r2, {r1});
             return std::vector<HostNode*>{r1, r2};
         },
         {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (under->GetChildCount() > 0) under->RemoveChild(0);
        std::vector<HostNode*> nodes = c.build();
        Model().ClearCalls();
        CVxList<IParallelNode*> list{nodes.front()};
        open.ReCalcPrecision(&list, L"P1");
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(Recomputations(Model(), nodes[i]), c.times[i]) << U8(nodes[i]->Id());
            EXPECT_EQ(Amount(nodes[i]), "2.469#2");
        }
    }
}

// Each node is computed once and after what it depends on: its parent, whose amount its formula
// reads, and the nodes that list it. Under the bill B (amount 2): P (formula "2", stored 99) and
// D below it (1.23456 per unit of P); the norm items A, C and N ("1"). Entered once per update,
// N's list would have D computed from P's 99 before P is recomputed.
TEST_F(PrecisionNotifyTest, EachNodeIsComputedOnceAfterWhatItDependsOn) {
    OpenNotify open;
    HostNode* under = Add(Project().itemRoot, 3, L"B", {{L"数量", CObject(2.0)}});
    auto lists = [](HostNode* owner, std::vector<IParallelNode*> nodes) {
        for (IParallelNode* n : nodes) owner->GetChildList(true)->Add(n);
    };
    const struct {
        const char* name;
        // Lists of A, C, N; the walked list; D's parent: P, or N (D then below N).
        std::vector<const char*> a, c, n, walked;
        bool belowN;
        const char* d;
    } cases[] = {
        {"A→[N], C→[N], N→[D], walked [A, P, C]",
         {"N"},
         {"N"},
         {"D"},
         {"A", "P", "C"},
         false,
         "2.469#2"},
        {"walked [A, C, P]: P after every list",
         {"N"},
         {"N"},
         {"D"},
         {"A", "C", "P"},
         false,
         "2.469#2"},
        {"D walked before its parent", {}, {}, {}, {"D", "P"}, false, "2.469#2"},
        {"D listed before its parent is", {"D"}, {}, {}, {"A", "P"}, false, "2.469#2"},
        {"N lists D below it", {"N"}, {}, {"D"}, {"A"}, true, "1.235#2"},
        // P waits for D, which lists it, and D for P, its parent: the way from D ends at P.
        {"D lists its own parent: the loop ends", {"D"}, {}, {}, {"A"}, false, "2.469#2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (under->GetChildCount() > 0) under->RemoveChild(0);
        std::map<std::string, HostNode*> node;
        node["A"] = Amounted(Add(under, 4, L"A"), L"m", L"1");
        node["C"] = Amounted(Add(under, 4, L"C"), L"m", L"1");
        node["N"] = Amounted(Add(under, 4, L"N"), L"m", L"1");
        node["P"] = Amounted(Add(under, 5, L"P"), L"m", L"2");
        node["D"] = Amounted(Add(c.belowN ? node["N"] : node["P"], 5, L"D"), L"m", L"含量*父级量",
                             L"1.23456");
        auto named = [&](const std::vector<const char*>& ids) {
            std::vector<IParallelNode*> nodes;
            for (const char* id : ids) nodes.push_back(node[id]);
            return nodes;
        };
        lists(node["A"], named(c.a));
        lists(node["C"], named(c.c));
        lists(node["N"], named(c.n));
        if (std::string(c.name).rfind("D lists", 0) == 0) {
            node["D"]->SetType(4);
            lists(node["D"], {node["P"]});
        }
        Model().ClearCalls();
        std::vector<IParallelNode*> walked = named(c.walked);
        CVxList<IParallelNode*> list;
        for (IParallelNode* n : walked) list.Add(n);
        open.ReCalcPrecision(&list, L"P1");
        EXPECT_EQ(Amount(node["D"]), c.d);
        EXPECT_EQ(Recomputations(Model(), node["D"]), 1);
    }
}

// Norm items in levels of two, each listing both of the next level: 2^40 paths lead to the
// last level, and each node is computed once.
TEST_F(PrecisionNotifyTest, ListsSharedAlongManyPathsAreWalkedOnce) {
    OpenNotify open;
    HostNode* under = Add(Project().itemRoot, 3, L"B", {{L"数量", CObject(2.0)}});
    constexpr int kLevels = 40;
    std::vector<std::vector<HostNode*>> levels;
    for (int i = 0; i < kLevels; ++i) {
        levels.push_back({});
        for (int j = 0; j < 2; ++j)
            levels.back().push_back(Amounted(Add(under, 4, L""), L"m", L"含量*父级量", L"1.23456"));
        if (i == 0) continue;
        for (HostNode* owner : levels[i - 1])
            for (HostNode* listed : levels[i]) owner->GetChildList(true)->Add(listed);
    }
    Model().ClearCalls();
    CVxList<IParallelNode*> list{levels[0][0], levels[0][1]};
    open.ReCalcPrecision(&list, L"P1");
    for (const auto& level : levels)
        for (HostNode* n : level) {
            EXPECT_EQ(Recomputations(Model(), n), 1);
            EXPECT_EQ(Amount(n), "2.469#2");
        }
}

TEST_F(PrecisionNotifyTest, AVeryLongChainOfListsIsWalkedWithoutRecursion) {
    OpenNotify open;
    constexpr int kDepth = 50000;
    std::vector<HostNode*> chain;
    for (int i = 0; i < kDepth; ++i) {
        chain.push_back(Model().NewNode(4));
        if (i > 0) chain[i - 1]->GetChildList(true)->Add(chain[i]);
    }
    chain.back()->SetFieldValue(L"计算式", CObject(L"1.23456"));
    CVxList<IParallelNode*> list{chain.front()};
    open.ReCalcPrecision(&list, L"P1");
    EXPECT_EQ(Amount(chain.back()), "1.235#2");
    EXPECT_EQ(Amount(chain[kDepth / 2]), "-") << "no formula and no amount: none is written";
}

// P1 as a batch-cost project with sub-projects S1 and S2; B1's S1 amount wants rounding.
class BatchPrecisionNotifyTest : public PrecisionNotifyTest {
protected:
    void SetUp() override {
        PrecisionNotifyTest::SetUp();
        // This page value is what makes the project a batch-cost one. The test below clears it
        // again and the batch amounts are then left alone.
        Project().page.Set(L"插件类型", L"批次造价");
        host::PcModel& model = host::MakeBatchModel(Project());
        Project().batchRoot->InsertChild(0, Model().NewSubProject(L"S1", L"sp1"));
        Project().batchRoot->InsertChild(1, Model().NewSubProject(L"S2", L"sp2"));
        table = model.TableOf(b1);
        // The batch amounts of B1 follow the 2 places of 清单 like its own amount: 1.2345 becomes
        // 1.23, while 2 has nothing to round.
        table->Put(L"S1", L"数量", CObject(1.2345));
        table->Put(L"S2", L"数量", CObject(2.0));
    }
    // Works only for entries that were put into the table, as SetUp does for S1 and S2, because
    // the value is used without a check.
    std::string Batch(const wchar_t* sub) { return U8(table->GetValue(sub, L"数量")->ToString()); }
    host::ValueTable* table = nullptr;
};

// Whatever command the notify hears triggers it; its writes, its run of the precision command
// among them, are kept for that command and taken back by its undo.
TEST_F(BatchPrecisionNotifyTest, BatchCostProjectsGetTheirBatchAmountsRoundedAfterTheNodes) {
    host::HostCommandManager mgr;
    mgr.AttachNotify(notify.get());
    const std::string before = vxtest::SnapshotAll() + U8(host::DescribeBatchValues(Project()));
    ASSERT_TRUE(mgr.Execute(new CModifyCmd(w2, ModifyDataValue(3, L"x", L"名称"))));
    EXPECT_EQ(Batch(L"S1"), "1.23");
    EXPECT_EQ(Batch(L"S2"), "2");
    EXPECT_EQ(Amount(b1), "3.33#2");
    const std::string after = vxtest::SnapshotAll() + U8(host::DescribeBatchValues(Project()));
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll() + U8(host::DescribeBatchValues(Project())), before);
    EXPECT_EQ(Batch(L"S1"), "1.2345");
    ASSERT_TRUE(mgr.RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll() + U8(host::DescribeBatchValues(Project())), after);
    mgr.DetachNotify(notify.get());
    Project().page.Set(L"插件类型", L"");
    table->Put(L"S1", L"数量", CObject(1.2345));
    notify->CommandExecuteComplate(nullptr);
    EXPECT_EQ(Batch(L"S1"), "1.2345") << "not batch cost: the batch amounts stay";
}

// A bill held by one sub-project whose formula reads the amount of the bill its proxy stands
// under: the host's precision command computes its batch amount before the notify recomputes
// that bill, the notify's run of the precision command again after. Undo gives back the amount
// from before both, not the one between them.
TEST_F(BatchPrecisionNotifyTest, UndoGivesBackABatchAmountTheCommandAndTheNotifyBothChanged) {
    HostNode* b3 = Amounted(Add(b1->GetParent(), 3, L"B3"), L"m", L"含量*父级量", L"1");
    AddProxy(b1, 516, b3, L"X3");
    host::FindBatchModel(L"P1")->Enrol(b3)->Put(L"S1", L"数量", CObject(5));
    host::HostCommandManager mgr;
    mgr.AttachNotify(notify.get(), L"solvane.ui.cmd.SetPrecisionCmd");
    const std::string before = U8(host::DescribeBatchValues(Project()));
    ASSERT_TRUE(
        mgr.Execute(new host::CSetPrecisionCmd(L"P1", {{L"清单", L"m", 1}}, true, createObject)));
    EXPECT_EQ(Amount(b1), "3.3#2");
    EXPECT_EQ(U8(host::FindBatchModel(L"P1")->TableOf(b3)->GetValue(L"S1", L"数量")->ToString()),
              "3.3")
        << "from B1's new amount, not its 99";
    const std::string after = U8(host::DescribeBatchValues(Project()));
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(U8(host::DescribeBatchValues(Project())), before);
    ASSERT_TRUE(mgr.RedoLast());
    EXPECT_EQ(U8(host::DescribeBatchValues(Project())), after);
    mgr.DetachNotify(notify.get());
}

// The host's precision command with the notify attached to it, as the application runs them:
// undo gives back every amount, the batch amounts and the settings with the update-all request;
// redo gives back the state after the execution, the request cleared again.
TEST_F(BatchPrecisionNotifyTest, UndoOfTheHostsPrecisionCommandGivesBackEverythingAndRedoItAll) {
    host::HostCommandManager mgr;
    mgr.AttachNotify(notify.get(), L"solvane.ui.cmd.SetPrecisionCmd");
    // Another command is not heard.
    mgr.Execute(new CModifyCmd(w2, ModifyDataValue(3, L"x", L"名称")));
    EXPECT_EQ(Amount(b1), "99#2");
    // Amounts of every kind, and a node without one.
    m1->SetFieldValue(L"数量", CObject(5));
    w11->SetFieldValue(L"数量", CObject(L"99"));
    static_cast<HostNode*>(l1)->EraseField(L"数量");

    auto state = [&] {
        return vxtest::SnapshotAll() + U8(host::DescribeBatchValues(Project())) +
               U8(host::DescribePrecision(Project()));
    };
    const std::string before = state();
    ASSERT_TRUE(mgr.Execute(
        new host::CSetPrecisionCmd(L"P1", {{L"消耗量", L"kg", 2}}, true, createObject)));
    EXPECT_EQ(Batch(L"S1"), "1.23") << "by the plug-in's command, nested in the host's";
    EXPECT_EQ(Amount(w1), "0.41#2") << "kg now takes 2 places";
    EXPECT_EQ(Amount(w11), "1.2346#2");
    EXPECT_EQ(Amount(l1), "1#2");
    EXPECT_EQ(Amount(m1), "5#1");
    EXPECT_EQ(Amount(b2), "1.26#2") << "full update";
    EXPECT_FALSE(settings->NeedUpdateAll()) << "asked for by the command, cleared by the notify";
    const std::string after = state();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(state(), before);
        EXPECT_EQ(Amount(w11), "99#0");
        EXPECT_EQ(Amount(l1), "-");
        EXPECT_FALSE(settings->NeedUpdateAll());
        ASSERT_TRUE(mgr.RedoLast());
        EXPECT_EQ(state(), after);
        EXPECT_FALSE(settings->NeedUpdateAll());
    }
    mgr.DetachNotify(notify.get());
}

}  // namespace
