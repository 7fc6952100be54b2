// The consumption-item delete command: what it deletes, the focus it chooses, undo, and the
// free functions that delete at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/CDeleteWstCmd_PW.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "standin/node_types.h"
#include "standin/action_execute.h"
#include "tests/delete_wst_fixture.h"
#include "standin/journal.h"
#include "standin/model.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::SnapshotAll;
using namespace vxtest;  // field keys
using ZjFrondEx::data::CObject;
using namespace eQuantityType;

class DeleteWst : public vxtest::DeleteWstTest {};

// ---- what is deleted ----

TEST_F(DeleteWst, EmptyNodeListFailsBeforeAnyChange) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    Add(pi, Wastage, L"X");
    std::string before = SnapshotAll();
    Model().ClearCalls();

    auto* empty = new CDeleteWstCmd_PW();
    empty->AddNode(nullptr);
    EXPECT_FALSE(manager.Execute(empty));
    EXPECT_EQ(manager.LastError(), L"没有选择节点");
    EXPECT_EQ(manager.GetCount(), 0);

    CVxList<IParallelNode*> none;
    host::HostActionExecute action(L"P1");
    EXPECT_FALSE(manager.Execute(new CDeleteWstCmd_PW(&action, none)));
    EXPECT_EQ(manager.LastError(), L"没有选择节点");

    CDeleteWstCmd_PW direct(nullptr, nullptr, 0, true);
    try {
        direct.ExecuteCommand();
        FAIL() << "no exception";
    } catch (const frond::Exception& e) {
        EXPECT_STREQ(e.GetMessage(), L"没有选择节点");
        EXPECT_STREQ(e.GetDetail(), L"");
    }
    EXPECT_EQ(SnapshotAll(), before);
    EXPECT_EQ(Model().CallCount(L"GetParentWst"), 0);
    EXPECT_EQ(Model().CallCount(L"RemoveAllChildren"), 0);
}

// I(2) ─ R(5), P(516 → R); B(3) ─ P2(516 → R), the first proxy of R.
TEST_F(DeleteWst, ProxyDeletesItsItemWithoutTheItemsOtherProxiesThenItself) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* bill = Add(items, Bill, L"B");
    HostNode* r = Add(pi, Wastage, L"R");
    HostNode* p2 = AddProxy(bill, WastageProxy, r, L"P2");
    HostNode* p = AddProxy(pi, WastageProxy, r, L"P");
    std::string before = SnapshotAll();

    Run(Command({p}));
    EXPECT_EQ(Removed(), "R,P");
    EXPECT_TRUE(Attached(p2));
    EXPECT_EQ(Children(pi), "");

    Undo();
    EXPECT_EQ(SnapshotAll(), before);
}

TEST_F(DeleteWst, ProxyWhoseItemIsGoneDeletesOnlyItself) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* bill = Add(pi, Bill, L"B");
    HostNode* gone = Add(bill, Wastage, L"R");
    HostNode* orphan = AddProxy(pi, WastageProxy, nullptr, L"Pn");
    HostNode* late = AddProxy(pi, WastageProxy, gone, L"Pg");
    ASSERT_TRUE(manager.Execute(new ZjFrondEx::cmd::CDeleteCmd(gone)));

    for (HostNode* proxy : {orphan, late}) {
        SCOPED_TRACE(U8(proxy->Id()));
        std::string before = SnapshotAll();
        Run(Command({proxy}));
        EXPECT_EQ(Removed(), U8(proxy->Id()));
        Undo();
        EXPECT_EQ(SnapshotAll(), before);
    }
}

// B(3) ─ N(4) ─ K(11) ─ m1, m2, m3 (8), each naming its own project content.
TEST_F(DeleteWst, CompositeDeletesItsChildrenLastToFirstEachWithItsRepairsThenItself) {
    HostNode* bill = Add(Add(items, ProjectItem, L"I"), Bill, L"B");
    HostNode* norm = Add(bill, Ration, L"N");
    HostNode* composite = Add(norm, Composite, L"K");
    for (const wchar_t* id : {L"m1", L"m2", L"m3"})
        Add(composite, Material, id, {{kPrjContent, CObject(id)}, {kAmount, CObject(1.0)}});
    std::string before = SnapshotAll();
    Model().ClearCalls();

    Run(Command({composite}));
    EXPECT_EQ(Removed(), "m3,m2,m1,K");
    EXPECT_EQ(CalledWith(L"UpdateRationCostByRCJ"), "m3,m2,m1");
    EXPECT_EQ(ArgumentsOf(L"CModifyPrjContentCmd"),
              U8(Key(59)) + ",m3,0|" + U8(Key(59)) + ",m2,0|" + U8(Key(59)) + ",m1,0");

    Undo();
    EXPECT_EQ(SnapshotAll(), before);
}

// ---- the focus ----

// I(2) ─ B2(3); I ─ B(3) ─ A, X, W ─ Y, C (5)
class DeleteWstFocus : public vxtest::DeleteWstTest {
protected:
    void SetUp() override {
        DeleteWstTest::SetUp();
        pi = Add(items, ProjectItem, L"I");
        bill2 = Add(pi, Bill, L"B2");
        bill = Add(pi, Bill, L"B");
        a = Add(bill, Wastage, L"A");
        x = Add(bill, Wastage, L"X");
        w = Add(bill, Wastage, L"W");
        y = Add(w, Wastage, L"Y");
        c = Add(bill, Wastage, L"C");
    }
    HostNode *pi, *bill, *a, *x, *w, *y, *c, *bill2;
};

TEST_F(DeleteWstFocus, ChoosesTheNearestSiblingItemElseTheParentItemElseTheParent) {
    struct Case {
        const char* name;
        std::vector<const wchar_t*> nodes;
        const wchar_t* focus;
    };
    const Case cases[] = {
        {"next item", {L"X"}, L"W"},
        {"next bill, no parent item counting as the same", {L"B2"}, L"B"},
        {"previous, passing an item of another parent item", {L"C"}, L"W"},
        {"previous bill", {L"B"}, L"B2"},
        {"last item under a parent item: the parent item", {L"Y"}, L"W"},
        {"only the last node chooses", {L"C", L"A"}, L"X"},
        {"only the last node chooses, reversed", {L"A", L"C"}, L"W"},
        {"a repeated last entry leaves the choice to the last one deleted",
         {L"C", L"A", L"C"},
         L"X"},
        {"neither bill nor item: the delete's own focus", {L"I"}, L"P1.items"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CDeleteWstCmd_PW* command = Command({});
        for (const wchar_t* id : k.nodes) command->AddNode(Node(id));
        Run(command);
        EXPECT_EQ(host::NodeName(command->GetFocusNode()), k.focus);
        Undo();
        EXPECT_EQ(command->GetFocusNode(), Node(k.nodes.front()));
    }
}

TEST_F(DeleteWstFocus, AnItemRelatedToItsParentHandsTheFocusToTheParent) {
    x->SetFieldValue(kRelation, CObject(1));
    CDeleteWstCmd_PW* first = Run(Command({x}));
    EXPECT_EQ(first->GetFocusNode(), bill);
    Undo();

    w->SetFieldValue(kRelation, CObject(1));
    CDeleteWstCmd_PW* second = Run(Command({x}));
    EXPECT_EQ(second->GetFocusNode(), w);
}

// I(2) ─ B(3) ─ X, Qfar(516 → Yd), Q(516 → R); I ─ B3(3) ─ R; I ─ B4(3) ─ V ─ Yd
TEST_F(DeleteWst, FocusJudgesProxiesByTheItemTheyStandFor) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* bill = Add(pi, Bill, L"B");
    HostNode* x = Add(bill, Wastage, L"X");
    HostNode* r = Add(Add(pi, Bill, L"B3"), Wastage, L"R");
    HostNode* deep = Add(Add(Add(pi, Bill, L"B4"), Wastage, L"V"), Wastage, L"Yd");
    AddProxy(bill, WastageProxy, deep, L"Qfar");
    HostNode* q = AddProxy(bill, WastageProxy, r, L"Q");

    CDeleteWstCmd_PW* command = Run(Command({x}));
    EXPECT_EQ(command->GetFocusNode(), q);
}

// I(2) ─ X(5), P(516 → X), Z(5): the proxy is deleted with X, so it cannot take the focus.
TEST_F(DeleteWst, FocusNeverFallsOnAProxyOfTheDeletedItem) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* x = Add(pi, Wastage, L"X");
    HostNode* p = AddProxy(pi, WastageProxy, x, L"P");
    HostNode* z = Add(pi, Wastage, L"Z");

    CDeleteWstCmd_PW* command = Run(Command({x}));
    EXPECT_FALSE(Attached(p));
    EXPECT_EQ(command->GetFocusNode(), z);
    Undo();

    // Kept proxies are no candidates either: the item they stand for is gone.
    CDeleteWstCmd_PW* keeping = Run(Command({x}, 0, false));
    EXPECT_TRUE(Attached(p));
    EXPECT_EQ(keeping->GetFocusNode(), z);
}

TEST_F(DeleteWstFocus, AnEntryGoneWithItsAncestorLeavesTheFocusChoiceToTheAncestor) {
    // Y leaves the tree with W, so W is the last entry deleted and chooses its next sibling.
    CDeleteWstCmd_PW* command = Run(Command({w, y}));
    EXPECT_EQ(command->GetFocusNode(), c);
    EXPECT_FALSE(Attached(w));
    EXPECT_EQ(y->GetParent(), w);
    EXPECT_EQ(w->GetChild(0), y);  // not deleted a second time from its removed parent
}

// ---- undo ----

// I(2) ─ B(3, 59) ─ N(4) ─ K(11) ─ U(8, uncalculated), L(7)
//                 ├ S(5, split 1) ─ s1(5), M(8)
//                 └ Z(5) ;  I ─ R(5) ; I ─ P(516 → R)
// scheme root ─ OS(515) ─ Z, R, K ;  SC(512) ─ PZ(513 → Z)
TEST_F(DeleteWst, UndoLeavesTheWholeTreeAsItWasAndRedoRepeatsTheExecution) {
    project->page.Set(L"工程类型", L"概算");
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* bill = Add(pi, Bill, L"B", {{kPrjContentList, CObject(L"基础=9;杆塔=1")}});
    HostNode* norm = Add(bill, Ration, L"N");
    HostNode* composite = Add(norm, Composite, L"K");
    Add(composite, Material, L"U",
        {{kUncalculated, CObject(1)}, {kAmount, CObject(2.0)}, {kMarketPrice, CObject(3.0)}});
    Add(composite, Labour, L"L", {{kAmount, CObject(1.0)}});
    HostNode* split = Add(bill, Wastage, L"S", {{kSplit, CObject(1)}});
    Add(split, Wastage, L"s1", {{kPrjContent, CObject(L"基础")}, {kAmount, CObject(4.0)}});
    HostNode* m = Add(split, Material, L"M", {{kContent, CObject(L"2")}});
    HostNode* z = Add(bill, Wastage, L"Z", {{kPrjContent, CObject(L"杆塔")}});
    HostNode* r = Add(pi, Wastage, L"R");
    HostNode* p = AddProxy(pi, WastageProxy, r, L"P");
    HostNode* other = OtherSchemes({z, r, composite});
    AddProxy(Scheme(L"SC"), SchemeWastageProxy, z, L"PZ");
    std::string before = SnapshotAll();

    CDeleteWstCmd_PW* command = Run(Command({m, composite, p, z}, 1));
    std::string after = SnapshotAll();
    EXPECT_NE(after, before);
    EXPECT_EQ(Children(other), "");
    EXPECT_EQ(Text(split, kSplit), "0");
    EXPECT_EQ(Text(bill, kPrjContentList), "基础=9;杆塔=0");

    Undo();
    EXPECT_EQ(SnapshotAll(), before);
    EXPECT_EQ(Children(other), "Z,R,K");
    EXPECT_EQ(command->GetFocusNode(), m);
    for (HostNode* n : {m, composite, p, z}) EXPECT_TRUE(n->IsMarked()) << U8(n->Id());

    Redo();
    EXPECT_EQ(SnapshotAll(), after);
    Undo();
    EXPECT_EQ(SnapshotAll(), before);
}

// An item of the other-schemes node and a proxy of another: the proxy's nested delete keeps a
// later snapshot of the other-schemes node than the outer command.
TEST_F(DeleteWst, UndoGivesTheOtherSchemesNodeExactlyItsFormerChildrenUnderTheirParents) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* a = Add(pi, Wastage, L"A");
    HostNode* r = Add(pi, Wastage, L"R");
    HostNode* z = Add(pi, Wastage, L"Z");
    HostNode* p = AddProxy(Add(items, Bill, L"B"), WastageProxy, r, L"P");
    HostNode* other = OtherSchemes({a, r, z});
    std::string before = SnapshotAll();

    Run(Command({a, p}));
    EXPECT_EQ(Children(other), "Z");
    Undo();
    EXPECT_EQ(Children(other), "A,R,Z");
    EXPECT_EQ(Children(pi), "A,R,Z");
    for (HostNode* n : {a, r, z}) {
        EXPECT_EQ(n->GetParent(), pi);
        EXPECT_TRUE(Attached(n));
    }
    EXPECT_EQ(SnapshotAll(), before);
}

// ---- lists that name a node twice ----

// I(2) ─ X(5) ─ Y(5), R(5), K(11) ─ k1(5), k2(5), P(516 → R); SC ─ X1, X2 (513 → X)
TEST_F(DeleteWst, AnEntryAlreadyDeletedByThisCommandIsSkipped) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* x = Add(pi, Wastage, L"X");
    HostNode* y = Add(x, Wastage, L"Y");
    HostNode* r = Add(pi, Wastage, L"R");
    HostNode* composite = Add(pi, Composite, L"K");
    HostNode* k1 = Add(composite, Wastage, L"k1");
    Add(composite, Wastage, L"k2");
    HostNode* p = AddProxy(pi, WastageProxy, r, L"P");
    HostNode* scheme = Scheme(L"SC");
    AddProxy(scheme, SchemeWastageProxy, x, L"X1");
    AddProxy(scheme, SchemeWastageProxy, x, L"X2");
    const std::string before = SnapshotAll();

    struct Case {
        const char* name;
        std::vector<IParallelNode*> reference;
        std::vector<IParallelNode*> redundant;
    };
    const Case cases[] = {
        {"the same node twice", {x}, {x, x}},
        {"a proxy and the item it stands for", {p}, {p, r}},
        {"a composite and its child", {composite}, {composite, k1}},
        {"a node and its descendant", {x}, {x, y}},
    };
    // The tree and the focus after the run, and the tree after its undo.
    struct Outcome {
        std::string after;
        IParallelNode* focus;
        std::string undone;
    };
    auto run = [&](const std::vector<IParallelNode*>& nodes) {
        CDeleteWstCmd_PW* command = Command({});
        for (IParallelNode* n : nodes) command->AddNode(n);
        Run(command);
        Outcome outcome{SnapshotAll(), command->GetFocusNode(), ""};
        Undo();
        outcome.undone = SnapshotAll();
        return outcome;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Outcome expected = run(k.reference);
        Outcome actual = run(k.redundant);
        EXPECT_EQ(actual.after, expected.after);
        EXPECT_EQ(actual.focus, expected.focus);
        EXPECT_EQ(actual.undone, before);
    }
}

// ---- the free functions ----

// I(2) ─ X(5), W(5) ─ Yw(5);  B(3) ─ N(4) ─ K(11) ─ m1, m2 (8), G(2) ─ Zg(5)
// scheme SC ─ PX(513 → X), PZ(513 → Zg);  I ─ PY(516 → Yw)
TEST_F(DeleteWst, FreeFunctionsDeleteAtOnceWithOrWithoutProxiesAndRecalculation) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* x = Add(pi, Wastage, L"X");
    HostNode* w = Add(pi, Wastage, L"W");
    HostNode* yw = Add(w, Wastage, L"Yw");
    HostNode* norm = Add(Add(pi, Bill, L"B"), Ration, L"N");
    HostNode* composite = Add(norm, Composite, L"K");
    Add(composite, Material, L"m1");
    Add(composite, Material, L"m2");
    // A project item held by a composite: the only child whose items' proxies the delete touches.
    HostNode* zg = Add(Add(composite, ProjectItem, L"G"), Wastage, L"Zg");
    HostNode* scheme = Scheme(L"SC");
    HostNode* px = AddProxy(scheme, SchemeWastageProxy, x, L"PX");
    HostNode* pz = AddProxy(scheme, SchemeWastageProxy, zg, L"PZ");
    HostNode* py = AddProxy(pi, WastageProxy, yw, L"PY");

    struct Case {
        const char* name;
        void (*function)(IParallelNode*);
        IParallelNode* node;
        IParallelNode* proxy;  // a proxy that the deletion reaches
        bool proxyDeleted;
        int recalculations;  // ration and split cost updates
    };
    const Case cases[] = {
        {"item", &pw::DeleteWastageRelation, x, px, false, 0},
        {"item and proxy", &pw::DeleteWastageRelationAndProxy, x, px, true, 0},
        {"composite", &pw::DeleteWastageRelation, composite, pz, false, 0},
        {"composite and proxy", &pw::DeleteWastageRelationAndProxy, composite, pz, true, 2},
        {"proxy", &pw::DeleteWastageRelation, py, nullptr, false, 0},
        {"proxy with proxies", &pw::DeleteWastageRelationAndProxy, py, nullptr, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string before = SnapshotAll();
        Model().ClearCalls();
        {
            host::Journal journal;
            host::JournalScope scope(journal);
            k.function(k.node);
            EXPECT_FALSE(Attached(k.node));
            if (k.proxy) {
                EXPECT_EQ(Attached(k.proxy), !k.proxyDeleted);
            }
            EXPECT_EQ(Model().CallCount(L"UpdateRationCostByRCJ") +
                          Model().CallCount(L"UpdateSplitCost(mgr)"),
                      k.recalculations);
            journal.Rollback();
        }
        // Nothing was registered for undo: the deletion stays until the test puts it back.
        EXPECT_EQ(manager.GetCount(), 0);
        EXPECT_EQ(SnapshotAll(), before);
    }
}

TEST_F(DeleteWst, FreeFunctionDeletionCannotBeUndone) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* x = Add(pi, Wastage, L"X");
    pw::DeleteWastageRelation(x);
    EXPECT_FALSE(Attached(x));
    EXPECT_FALSE(manager.UndoLast());
    EXPECT_FALSE(Attached(x));
    EXPECT_FALSE(x->IsMarked());
}

}  // namespace
