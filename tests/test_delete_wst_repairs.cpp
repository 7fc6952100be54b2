// The consumption-item delete command: the repairs after each deletion, and how the command is
// built and configured.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/CDeleteWstCmd_PW.h"
#include "frame/object_creator.h"
#include "domain/action.h"
#include "standin/action_execute.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "standin/node_types.h"
#include "tests/delete_wst_fixture.h"
#include "standin/field_reads.h"
#include "standin/model.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::SnapshotAll;
using ZjFrondEx::data::CObject;
using namespace vxtest;  // field keys
using namespace eQuantityType;

// The empty subclass gives the repair tests a suite name of their own; everything they use comes
// from the shared fixture.
class DeleteWstRepairs : public vxtest::DeleteWstTest {};

// The tests set fields through the k constants while some expected texts are built from numbered
// keys. If the two disagreed, a test could write one field and check another, so this test fails
// first and points at the cause.
TEST_F(DeleteWstRepairs, FieldKeysOfTheseTestsAreTheHostsKeys) {
    EXPECT_EQ(Key(6), kAmount);
    EXPECT_EQ(Key(8), kContent);
    EXPECT_EQ(Key(41), kRationCost);
    EXPECT_EQ(Key(59), kPrjContentList);
    EXPECT_EQ(Key(60), kPrjContent);
    EXPECT_EQ(Key(90), kMarketPrice);
    EXPECT_EQ(Key(131), kRelation);
    EXPECT_EQ(ZjFrondEx::Enum::eRcjFieldType2Text(10), kSplit);
}

// B(3) ─ N(4) ─ Mp(8, split 0) ─ U(8, uncalculated, content 基础), V(7); OS ─ U; SC ─ PU(513 → U)
TEST_F(DeleteWstRepairs, RepairsRunInOrderAfterEachDeletion) {
    // This project type together with speciality 4 below turns on the cooperation scale repair;
    // without a matching pair that repair would be missing from the order checked here.
    project->page.Set(L"工程类型", L"预算");
    HostNode* bill = Add(Add(items, ProjectItem, L"I"), Bill, L"B");
    HostNode* norm = Add(bill, Ration, L"N");
    // The flag starts at 0 so that the repair shows: once U is deleted, the labour V remains and
    // the flag has to become 1.
    HostNode* parent = Add(norm, Material, L"Mp", {{kSplit, CObject(0)}});
    // U is built to trigger all the repairs at once: being uncalculated calls for the cooperation
    // scale, being a material under a material calls for both cost updates, and its project
    // content calls for the content update.
    HostNode* u =
        Add(parent, Material, L"U", {{kUncalculated, CObject(1)}, {kPrjContent, CObject(L"基础")}});
    Add(parent, Labour, L"V");
    HostNode* other = OtherSchemes({u});
    Model().ClearCalls();

    Run(Command({u}, 4));
    std::vector<std::wstring> repairs;
    // Calls are recorded in the order they are made. Only the four repairs are kept, so other
    // recorded operations cannot disturb the comparison.
    for (const host::Call& c : Model().Calls())
        if (c.op == L"UpdateCooperateScale" || c.op == L"UpdateRationCostByRCJ" ||
            c.op == L"UpdateSplitCost(mgr)" || c.op == L"CModifyPrjContentCmd")
            repairs.push_back(c.op);
    EXPECT_EQ(repairs,
              (std::vector<std::wstring>{L"UpdateCooperateScale", L"UpdateRationCostByRCJ",
                                         L"UpdateSplitCost(mgr)", L"CModifyPrjContentCmd"}));
    // The cooperation scale is updated for the norm N although U hangs under Mp: the repair goes
    // past the direct parent.
    EXPECT_EQ(CalledWith(L"UpdateCooperateScale"), "N");
    EXPECT_EQ(CalledWith(L"UpdateRationCostByRCJ"), "U");
    EXPECT_EQ(CalledWith(L"UpdateSplitCost(mgr)"), "Mp");
    // The speciality reaches the cost update as its name, here the one belonging to the number 4
    // passed to the command.
    EXPECT_EQ(ArgumentsOf(L"UpdateSplitCost(mgr)"), "电缆线路工程");
    EXPECT_EQ(Text(parent, kSplit), "1");
    EXPECT_EQ(Children(other), "");
}

TEST_F(DeleteWstRepairs, SplitFlagOfTheFormerParentFollowsItsRemainingChildren) {
    struct Case {
        int parentType;
        bool hasFlag;
        const char* afterDelete;  // "" for no field
    };
    // With the item Y left behind, a flag of 1 drops to 0 under an item, a material or equipment.
    // A bill keeps its flag, and a parent that has no flag must not be given one.
    const Case cases[] = {
        {Wastage, true, "0"}, {Material, true, "0"}, {Equipment, true, "0"},
        {Bill, true, "1"},    {Wastage, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.parentType);
        // The parent's type changes from case to case, so each case builds its own tree after a
        // restart instead of reusing an undone one.
        Restart();
        HostNode* bill = Add(Add(items, ProjectItem, L"I"), Bill, L"B");
        HostNode* parent = k.parentType == Bill ? bill : Add(bill, k.parentType, L"W");
        if (k.hasFlag) parent->SetFieldValue(kSplit, CObject(1));
        Add(parent, Wastage, L"Y");
        HostNode* other = Add(parent, Machine, L"M");  // the only child that is no item
        std::string before = SnapshotAll();

        Run(Command({other}));
        EXPECT_EQ(Text(parent, kSplit), k.afterDelete);
        // Text gives an empty string for a missing field, so presence is checked separately; an
        // added but empty flag would otherwise pass.
        EXPECT_EQ(host::HasField(parent, kSplit), k.hasFlag);
        Undo();
        EXPECT_EQ(Text(parent, kSplit), k.hasFlag ? "1" : "");
        EXPECT_EQ(SnapshotAll(), before);
    }
}

// Undo gives the former parent's split flag back as it was before the delete, of its kind, and
// not as the remaining children would set it.
TEST_F(DeleteWstRepairs, UndoGivesTheSplitFlagBackAsItWas) {
    struct Case {
        const char* name;
        CObject flag;
        std::vector<int> children;  // the parent's children, c0, c1, ...
        const char* afterDelete;    // the flag after deleting c0
    };
    // In each case recomputing the flag on undo would go wrong. Text "1" could come back as a
    // number, two materials could turn the 0 into 1, and a 2 could not be derived from the
    // children at all. Only a saved value gives all of these back.
    const Case cases[] = {
        {"a flag 1 stored as text", CObject(L"1"), {Machine, Wastage}, "0"},
        {"a flag 0 of an item with two parts", CObject(0), {Material, Material}, "1"},
        {"the only part of an item flagged 1", CObject(1), {Wastage}, "0"},
        {"a flag of another number", CObject(2), {Machine}, "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restart();
        HostNode* parent =
            Add(Add(Add(items, ProjectItem, L"I"), Bill, L"B"), Wastage, L"W", {{kSplit, k.flag}});
        std::vector<HostNode*> children;
        // The children are named by position, and c0 is the one deleted; the rest decide the new
        // flag. For a machine followed by an item, the item remains and the flag becomes 0.
        for (size_t i = 0; i < k.children.size(); ++i)
            children.push_back(Add(parent, k.children[i], L"c" + std::to_wstring(i)));
        const std::string before = SnapshotAll();

        Run(Command({children[0]}));
        EXPECT_EQ(Text(parent, kSplit), k.afterDelete);
        Undo();
        // The assertion stops the test here if undo left no flag, because the next line
        // dereferences the field.
        ASSERT_NE(parent->GetFieldValue(kSplit), nullptr);
        EXPECT_EQ(parent->GetFieldValue(kSplit)->GetKind(), k.flag.GetKind());
        EXPECT_EQ(Text(parent, kSplit), U8(k.flag.ToString()));
        EXPECT_EQ(SnapshotAll(), before);
        // Redo has to reach the same flag from the restored value, which shows that undo left the
        // command able to run again.
        Redo();
        EXPECT_EQ(Text(parent, kSplit), k.afterDelete);
    }
}

// A nested delete (of the item a proxy stands for) and this command may both write one parent's
// flag, in either order; undo gives back the flag as it was before the whole command.
// I(2) ─ B(3) ─ W(5, split) ─ R(5), M(9) ; I ─ X(516 → R or M)
TEST_F(DeleteWstRepairs, UndoGivesBackAFlagThatANestedDeleteWroteToo) {
    struct Case {
        const char* name;
        CObject flag;
        bool proxyForMachine;  // X stands for M (else for R)
        bool proxyFirst;       // X comes before the other child in the node list
    };
    // In the first case X stands for R and comes first, so the nested delete of R touches the flag
    // of W before this command deletes M. In the second, R is deleted directly and M follows
    // through X. Whichever writes second sees a flag already changed, and that value must not
    // survive the undo.
    const Case cases[] = {
        {"the nested delete writes first", CObject(L"0"), false, true},
        {"this command writes first", CObject(0), true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restart();
        HostNode* pi = Add(items, ProjectItem, L"I");
        HostNode* parent = Add(Add(pi, Bill, L"B"), Wastage, L"W", {{kSplit, k.flag}});
        HostNode* r = Add(parent, Wastage, L"R");
        HostNode* m = Add(parent, Machine, L"M");
        // The target is picked as a HostNode* first: GCC 12 with -fsanitize=vptr miscompiles a
        // conditional of two derived pointers converted straight to the virtual base (the second
        // arm reads an uninitialised temporary).
        HostNode* target = k.proxyForMachine ? m : r;
        // The proxy hangs under I, not under W, so W changes only because deleting the proxy also
        // deletes the item it stands for.
        HostNode* proxy = AddProxy(pi, WastageProxy, target, L"X");
        HostNode* other = k.proxyForMachine ? r : m;
        const std::string before = SnapshotAll();

        // The list order decides which of the two deletes runs first, and so which one saves the
        // flag first.
        Run(k.proxyFirst ? Command({proxy, other}) : Command({other, proxy}));
        EXPECT_EQ(Children(parent), "");
        EXPECT_EQ(Text(parent, kSplit), "0");
        Undo();
        // The flag reads 0 both before and after the deletion, so text alone could not show
        // whether it was restored; the kind tells the text "0" from the number 0.
        EXPECT_EQ(parent->GetFieldValue(kSplit)->GetKind(), k.flag.GetKind());
        EXPECT_EQ(SnapshotAll(), before);
    }
}

TEST_F(DeleteWstRepairs, CooperationScaleAfterAnUncalculatedMaterialForSomeSpecialitiesAndTypes) {
    struct Case {
        const char* name;
        ePrjSpeType speType;
        const wchar_t* projectType;  // null: no property page
        bool uncalculated;
        const char* speText;  // "" when no update
    };
    // An update needs three things together: speciality 1, 4, 7 or 10 of those tried, an estimate,
    // budget or settlement project, and an uncalculated material. Each of the last five cases
    // breaks just one of them.
    const Case cases[] = {
        {"overhead line, estimate", 1, L"概算", true, "架空线路工程"},
        {"cable line, budget", 4, L"预算", true, "电缆线路工程"},
        {"station, settlement", 7, L"结算", true, "配电站房工程"},
        {"communication, estimate", 10, L"概算", true, "通信工程"},
        {"no speciality", 0, L"概算", true, ""},
        {"a demolition speciality", 2, L"概算", true, ""},
        {"a bill budget project", 1, L"清单预算", true, ""},
        {"no property page", 1, nullptr, true, ""},
        {"a priced material", 1, L"概算", false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restart();
        if (k.projectType) project->page.Set(L"工程类型", k.projectType);
        HostNode* norm = Add(Add(Add(items, ProjectItem, L"I"), Bill, L"B"), Ration, L"N");
        HostNode* u = Add(norm, Material, L"U",
                          {{kUncalculated, CObject(k.uncalculated ? 1 : 0)},
                           {kAmount, CObject(2.0)},
                           {kMarketPrice, CObject(10.0)}});
        // U2 stays behind so that the new scale is not zero: it is 1 × 5 = 5, whereas counting the
        // deleted U as well would give 2 × 10 + 5 = 25.
        Add(norm, Material, L"U2",
            {{kUncalculated, CObject(1)}, {kAmount, CObject(1.0)}, {kMarketPrice, CObject(5.0)}});
        Model().ClearCalls();

        // A case without a project type passes a null page, which the command must accept as
        // having no type, not as an error.
        auto* command =
            new CDeleteWstCmd_PW(u, k.projectType ? &project->page : nullptr, k.speType, true);
        Run(command);
        EXPECT_EQ(ArgumentsOf(L"UpdateCooperateScale"), k.speText);
        // An empty expected text means that no update was made, so there is no call and no new
        // scale to check.
        if (*k.speText) {
            EXPECT_EQ(CalledWith(L"UpdateCooperateScale"), "N");
            EXPECT_EQ(Text(norm, kCooperateScale), "5");
        }
    }
}

// I(2) ─ X(5), G(2) ─ B(3) ─ Y(5) ─ Yc(5);  SC(512) ─ PX, PX2 (513 → X), PY(513 → Y), PC(513 → Yc)
TEST_F(DeleteWstRepairs, ProxiesOfItemsDirectlyUnderAProjectItemOrBelowADeletedOne) {
    HostNode* pi = Add(items, ProjectItem, L"I");
    HostNode* x = Add(pi, Wastage, L"X");
    HostNode* g = Add(pi, ProjectItem, L"G");
    HostNode* y = Add(Add(g, Bill, L"B"), Wastage, L"Y");
    HostNode* yc = Add(y, Wastage, L"Yc");
    HostNode* scheme = Scheme(L"SC");
    // X has two proxies so that the test can tell deleting the first one from deleting them all.
    AddProxy(scheme, SchemeWastageProxy, x, L"PX");
    AddProxy(scheme, SchemeWastageProxy, x, L"PX2");
    AddProxy(scheme, SchemeWastageProxy, y, L"PY");
    AddProxy(scheme, SchemeWastageProxy, yc, L"PC");

    struct Case {
        const char* name;
        IParallelNode* node;
        bool deleteProxies;
        const char* remainingProxies;
    };
    // X lies directly under a project item and loses PX but keeps PX2. Y lies under a bill, so PY
    // stays even with proxy deletion on. Deleting G reaches down through the bill to Y and its
    // child Yc, removing both PY and PC.
    const Case cases[] = {
        {"item under a project item: its first proxy", x, true, "PX2,PY,PC"},
        {"without proxy deletion", x, false, "PX,PX2,PY,PC"},
        {"item under a bill", y, true, "PX,PX2,PY,PC"},
        {"project item: the proxies of every item below", g, true, "PX,PX2"},
    };
    // The tree is built once and shared by all cases, so each undo must restore this snapshot or
    // the next case starts from a damaged tree.
    const std::string before = SnapshotAll();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Run(Command({k.node}, 0, k.deleteProxies));
        EXPECT_EQ(Children(scheme), k.remainingProxies);
        Undo();
        EXPECT_EQ(SnapshotAll(), before);
    }
}

TEST_F(DeleteWstRepairs, OtherSchemesNodeLosesTheDeletedNodeAndGetsItBackOnUndo) {
    HostNode* bill = Add(Add(items, ProjectItem, L"I"), Bill, L"B");
    HostNode* a = Add(bill, Wastage, L"A");
    HostNode* x = Add(bill, Wastage, L"X");
    HostNode* z = Add(bill, Wastage, L"Z");
    HostNode* other = OtherSchemes({a, x, z});
    std::string before = SnapshotAll();

    Run(Command({x}));
    EXPECT_EQ(Children(other), "A,Z");
    // Execution takes out just the deleted node. Emptying the whole node belongs to undo, which
    // then puts the former children back in order, so X returns between A and Z and not at the
    // end.
    EXPECT_EQ(Model().CallCount(L"RemoveAllChildren"), 0);
    Undo();
    EXPECT_EQ(Children(other), "A,X,Z");
    EXPECT_EQ(ArgumentsOf(L"RemoveAllChildren"), "false");
    EXPECT_EQ(SnapshotAll(), before);
}

TEST_F(DeleteWstRepairs, RationAndSplitCostsAboveTheDeletedItem) {
    struct Case {
        const char* name;
        int parentType;
        int nodeType;
        const char* rationCostOf;  // the node UpdateRationCostByRCJ was called for
        const char* splitCostOf;   // the parent UpdateSplitCost was called for
    };
    // The two updates are decided separately. The deleted node's type decides the ration cost:
    // labour and machine cause it, an item or equipment does not. The split cost depends on the
    // pair: equipment under equipment causes it, an item under equipment does not.
    const Case cases[] = {
        {"labour under a norm", Ration, Labour, "D", ""},
        {"machine under a material", Material, Machine, "D", "W"},
        {"item under an item", Wastage, Wastage, "", "W"},
        {"equipment under equipment", Equipment, Equipment, "", "W"},
        {"item under equipment", Equipment, Wastage, "", ""},
        {"other cost under other cost", OtherCost, OtherCost, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restart();
        HostNode* bill = Add(Add(items, ProjectItem, L"I"), Bill, L"B");
        HostNode* parent = Add(bill, k.parentType, L"W");
        HostNode* node = Add(parent, k.nodeType, L"D");
        Model().ClearCalls();
        Run(Command({node}, 13));
        EXPECT_EQ(CalledWith(L"UpdateRationCostByRCJ"), k.rationCostOf);
        EXPECT_EQ(CalledWith(L"UpdateSplitCost(mgr)"), k.splitCostOf);
        // An update that the case does not expect has no arguments to compare, so the speciality
        // name is checked only for calls that were made.
        for (const wchar_t* op : {L"UpdateRationCostByRCJ", L"UpdateSplitCost(mgr)"})
            if (Model().CallCount(op)) {
                EXPECT_EQ(ArgumentsOf(op), "人材机");
            }

        // The calls are cleared before the undo, so the zero expected below covers the undo too:
        // it must restore costs without recomputing them, and the second delete must skip both
        // updates because recalculation is switched off.
        Model().ClearCalls();
        Undo();
        CDeleteWstCmd_PW* quiet = Command({node}, 13);
        quiet->SetNeedReCal(false);
        Run(quiet);
        EXPECT_EQ(Model().CallCount(L"UpdateRationCostByRCJ") +
                      Model().CallCount(L"UpdateSplitCost(mgr)"),
                  0);
    }
}

// N(4) ─ L1(7), L2(7);  W(5) ─ Y1(5), Y2(5)
TEST_F(DeleteWstRepairs, CostsAreRecomputedWithoutTheDeletedItemAndRestoredOnUndo) {
    HostNode* bill = Add(Add(items, ProjectItem, L"I"), Bill, L"B");
    // The stored costs match the children from the start: 2 × 10 + 1 × 3 = 23. Deleting the second
    // child must leave 2 × 10 = 20, under the norm and under the item alike.
    HostNode* norm = Add(bill, Ration, L"N", {{kRationCost, CObject(23.0)}});
    Add(norm, Labour, L"L1", {{kAmount, CObject(2.0)}, {kMarketPrice, CObject(10.0)}});
    HostNode* l2 =
        Add(norm, Labour, L"L2", {{kAmount, CObject(1.0)}, {kMarketPrice, CObject(3.0)}});
    HostNode* w = Add(bill, Wastage, L"W", {{kMarketPrice, CObject(23.0)}});
    // Under an item the quantity is taken from the content field, here text, while the labour
    // under the norm uses the amount field.
    Add(w, Wastage, L"Y1", {{kContent, CObject(L"2")}, {kMarketPrice, CObject(10.0)}});
    HostNode* y2 =
        Add(w, Wastage, L"Y2", {{kContent, CObject(L"1")}, {kMarketPrice, CObject(3.0)}});
    std::string before = SnapshotAll();

    Run(Command({l2, y2}));
    EXPECT_EQ(Text(norm, kRationCost), "20");
    EXPECT_EQ(Text(w, kMarketPrice), "20");
    Undo();
    EXPECT_EQ(SnapshotAll(), before);
}

// B(3, 59) ─ A(基础 2), X(基础 3), C(杆塔 3), S(split) ─ s1(杆塔 1), s2(基础 4)
class DeleteWstContent : public vxtest::DeleteWstTest {
protected:
    void SetUp() override {
        DeleteWstTest::SetUp();
        // 基础 is the true sum 2 + 3 + 4 = 9, but 杆塔 is stored as 7 although its items add up to 3 +
        // 1 = 4. The mismatch reveals whether a repair touched an entry it had no reason to resum.
        bill = Add(Add(items, ProjectItem, L"I"), Bill, L"B",
                   {{kPrjContentList, CObject(L"基础=9;杆塔=7")}});
        Item(bill, L"A", L"基础", 2);
        x = Item(bill, L"X", L"基础", 3);
        Item(bill, L"C", L"杆塔", 3);
        // S is flagged as split and also names a content of its own, which must be ignored in
        // favour of those of its children.
        s = Add(bill, Wastage, L"S", {{kSplit, CObject(1)}, {kPrjContent, CObject(L"其他")}});
        Item(s, L"s1", L"杆塔", 1);
        Item(s, L"s2", L"基础", 4);
        // A child with an empty content must not cause a content update when S is deleted.
        Item(s, L"s3", L"", 5);
    }
    HostNode* Item(HostNode* parent, const wchar_t* id, const wchar_t* content, double amount) {
        return Add(parent, Wastage, id,
                   {{kPrjContent, CObject(content)}, {kAmount, CObject(amount)}});
    }
    HostNode *bill, *x, *s;
};

TEST_F(DeleteWstContent, TheDeletedItemsContentIsResummed) {
    std::string before = SnapshotAll();
    Run(Command({x}));
    // 基础 becomes 2 + 4 = 6, which counts s2 inside the split item. 杆塔 keeps its stored 7, because
    // only the deleted item's content is summed again.
    EXPECT_EQ(Text(bill, kPrjContentList), "基础=6;杆塔=7");
    Undo();
    EXPECT_EQ(SnapshotAll(), before);
}

TEST_F(DeleteWstContent, ASplitItemResumsTheContentsOfItsChildren) {
    Model().ClearCalls();
    Run(Command({s}));
    // There is one update for each named content, in the order of the children: 杆塔 falls to the 3
    // of C, and 基础 to 2 + 3 = 5 from A and X. Neither the content of S itself nor the empty one of
    // s3 appears.
    EXPECT_EQ(ArgumentsOf(L"CModifyPrjContentCmd"), "工程内容量,杆塔,3|工程内容量,基础,5");
    EXPECT_EQ(Text(bill, kPrjContentList), "基础=5;杆塔=3");
}

TEST_F(DeleteWstContent, NotMaintainedForBidding) {
    // Either of these two stages switches the content repair off, so the list keeps its 9 although
    // X is gone. The undo at the end of the loop puts X back for the second stage.
    for (const wchar_t* stage : {L"招标控制价", L"投标报价"}) {
        project->page.Set(L"工程阶段", stage);
        Model().ClearCalls();
        Run(Command({x}));
        EXPECT_EQ(Model().CallCount(L"CModifyPrjContentCmd"), 0);
        EXPECT_EQ(Text(bill, kPrjContentList), "基础=9;杆塔=7");
        Undo();
    }
}

// ---- building and configuring the command ----

// I(2) ─ B(3) ─ N(4) ─ U(8, uncalculated), U2(8, uncalculated)
class DeleteWstSetUp : public vxtest::DeleteWstTest {
protected:
    void SetUp() override {
        DeleteWstTest::SetUp();
        norm = Add(Add(Add(items, ProjectItem, L"I"), Bill, L"B"), Ration, L"N");
        u = Add(norm, Material, L"U", {{kUncalculated, CObject(1)}});
        u2 = Add(norm, Material, L"U2", {{kUncalculated, CObject(1)}});
        // Calls made while building the tree are dropped, so the tests below can count from zero.
        Model().ClearCalls();
    }
    HostNode *norm, *u, *u2;
};

TEST_F(DeleteWstSetUp, CreatedByKeyAndConfiguredThroughItsInterface) {
    sof::framework::IObject* object = createObject(L"solvane.commoncmd.deletewstcmd_pw");
    auto* command = dynamic_cast<IDeleteWstCmd*>(object);
    ASSERT_NE(command, nullptr);
    EXPECT_NE(dynamic_cast<CDeleteWstCmd_PW*>(object), nullptr);
    // A null node is skipped when added, so the command later runs with U as its only entry.
    command->AddNode(nullptr);
    command->AddNode(u);
    command->SetPrjSpeType(1);
    command->SetDelProxy(false);

    // Without a page the project type is none: no cooperation scale.
    HostNode* spare = Add(norm, Material, L"U3", {{kUncalculated, CObject(1)}});
    // This command has a speciality and an uncalculated material but no page, which shows that the
    // speciality alone is not enough for an update.
    auto* bare = new CDeleteWstCmd_PW();
    bare->AddNode(spare);
    bare->SetPrjSpeType(1);
    Run(bare);
    EXPECT_EQ(Model().CallCount(L"UpdateCooperateScale"), 0);

    // The project type is set and the page handed over before the command runs, so this time the
    // update for N takes place.
    project->page.Set(L"工程类型", L"结算");
    command->SetPropertyPage(&project->page);
    EXPECT_TRUE(manager.Execute(command));
    EXPECT_TRUE(manager.LastReloadRequested());
    EXPECT_EQ(command->GetCommandId(), L"");
    EXPECT_EQ(CalledWith(L"UpdateCooperateScale"), "N");
    EXPECT_EQ(ArgumentsOf(L"UpdateCooperateScale"), "架空线路工程");
    // The spare material went with the bare command and U with this one, so U2 is the one child
    // left under N to take the focus.
    EXPECT_EQ(command->GetFocusNode(), u2);
}

TEST_F(DeleteWstSetUp, FromAnActionTheSelectionInTreeOrderAndTheProjectsProperties) {
    project->page.Set(L"工程类型", L"预算");
    host::HostActionExecute action(L"P1");
    action.SetValue(L"专业类型", L"电缆线路工程");
    // The nodes are selected in reverse, so the removal order U, U2 below can only come from the
    // tree and not from the order of selection.
    action.Select(u2);
    action.Select(u);

    // An empty list makes the command fall back on the action's selection.
    CVxList<IParallelNode*> none;
    Run(new CDeleteWstCmd_PW(&action, none));
    EXPECT_EQ(ArgumentsOf(L"GetSelectNodes"), "true");
    EXPECT_EQ(Removed(), "U,U2");
    // Both materials are uncalculated, so each deletion makes its own update, with the speciality
    // the action supplied as text.
    EXPECT_EQ(ArgumentsOf(L"UpdateCooperateScale"), "电缆线路工程|电缆线路工程");
    Undo();

    Model().ClearCalls();
    // A list that is not empty takes precedence: U is still selected in the action, yet only U2 is
    // deleted and the selection is not even asked for.
    CVxList<IParallelNode*> given{u2};
    Run(new CDeleteWstCmd_PW(&action, given));
    EXPECT_EQ(Model().CallCount(L"GetSelectNodes"), 0);
    EXPECT_EQ(Removed(), "U2");
    Undo();

    // A project the property service does not know: no project type.
    Model().ClearCalls();
    host::HostActionExecute elsewhere(L"P9");
    // The speciality is still supplied, so the absence of an update can only come from the unknown
    // project type.
    elsewhere.SetValue(L"专业类型", L"电缆线路工程");
    CVxList<IParallelNode*> one{u};
    Run(new CDeleteWstCmd_PW(&elsewhere, one));
    EXPECT_EQ(Model().CallCount(L"UpdateCooperateScale"), 0);
}

// A composite's children deleted through an action-built command: they take the project type the
// action read from the project's properties.
TEST_F(DeleteWstSetUp, NestedDeletesOfAnActionBuiltCommandKeepItsProjectType) {
    project->page.Set(L"工程类型", L"概算");
    HostNode* composite = Add(norm, Composite, L"K");
    // Uk is deleted by the nested command that the deletion of K starts. If that command did not
    // receive the project type, no scale update would be made for N and the last check would fail.
    HostNode* inside = Add(composite, Material, L"Uk", {{kUncalculated, CObject(1)}});
    host::HostActionExecute action(L"P1");
    action.SetValue(L"专业类型", L"架空线路工程");
    CVxList<IParallelNode*> nodes{composite};
    Run(new CDeleteWstCmd_PW(&action, nodes));
    EXPECT_FALSE(Attached(inside));
    EXPECT_EQ(CalledWith(L"UpdateCooperateScale"), "N");
}

}  // namespace
