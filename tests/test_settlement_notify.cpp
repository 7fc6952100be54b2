// The settlement recalculation notify and the host commands it recognises.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standin/list_iteration.h"
#include "commands/CModifyWstCmd_PW.h"
#include "commands/IDeleteWstCmd.h"
#include "frame/object_creator.h"
#include "domain/delete_detail_cmd.h"
#include "standin/host_commands.h"
#include "services/names.h"
#include "services/quantity_editor.h"
#include "services/scheme_manager.h"
#include "services/project_items.h"
#include "services/precision.h"
#include "services/pc_model.h"
#include "services/project_property.h"
#include "services/project_access.h"
#include "services/command_service.h"
#include "services/revise.h"
#include "services/line_param.h"
#include "standin/services.h"
#include "domain/settlement.h"
#include "notify/CPwReCalcJsBillCostCmdNotify.h"
#include "tests/fixture.h"
#include "standin/field_reads.h"
#include "standin/journal.h"
#include "standin/model.h"
#include "standin/tree_walk.h"
#include "standin/utf8.h"
#include "tests/observer_fixture.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::cmd::CModifyCmd;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// The tests read this field to see what the observer did. One case further down spells the same
// name out as a literal, so a renamed field has to change in both places.
constexpr const wchar_t* kUnlock = L"解锁重算";
// The shown box is compared with this text character for character, so a changed wording in the
// observer has to be repeated here. The adjacent literals are joined by the compiler.
constexpr const wchar_t* kQuestion =
    L"甲供材料发生变化，是否重算结算综合单价。若甲供材未计入取费，请选择“否”；若甲供材计入了取费，"
    L"请选择“是”";

// The value is passed as text whatever the field holds. The tests here pass kind 3 with texts, 2
// with amounts and 1 with flags. The result is a raw pointer that the caller has to hand on,
// normally to Run or Union.
CModifyCmd* Modify(IParallelNode* node, const CStringW& key, const wchar_t* value, int kind = 3) {
    return new CModifyCmd(node, ModifyDataValue(kind, value, key));
}

// Several modifications run as one top-level command.
CommandBase* Union(std::initializer_list<CModifyCmd*> commands) {
    // The union takes its parts by their base type, so each CModifyCmd pointer is converted as it
    // is added. The order of the arguments stays the order of the list.
    CVxList<ZjFrondEx::cmd::CommandBaseEx*> list;
    for (CModifyCmd* c : commands) list.Add(c);
    return new ZjFrondEx::cmd::CUnionCmd(list, nullptr);
}

// Inserts a prepared node under a parent; a command the observer knows by no id.
class InsertCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    // Keeps bare pointers: the node is created beforehand, and this class never deletes it.
    InsertCmd(IParallelNode* parent, IParallelNode* node) : parent_(parent), node_(node) {}
    // The position is read at execution, so a redo appends at whatever the end of the list is
    // then.
    void ExecuteCommand() override { parent_->InsertChild(parent_->GetChildCount(), node_); }
    // Removes the last child without checking that it is node_. This holds as long as whatever was
    // appended after it has been undone first, which newest-first undo gives.
    void ExecuteUndo() override { parent_->RemoveChild(parent_->GetChildCount() - 1); }

private:
    IParallelNode* parent_;
    IParallelNode* node_;
};

// Takes a node out of its parent's list and appends it to another node's.
class MoveCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    MoveCmd(IParallelNode* node, IParallelNode* to) : node_(node), to_(to) {}
    void ExecuteCommand() override {
        // The parent has to be noted before the node leaves its list; undo needs both the parent
        // and the old index.
        from_ = node_->GetParent();
        // The index returned here is the place undo puts the node back to. For W2, the first child
        // of B2, it is 0, so undo restores W2 in front of J2 and not behind it.
        index_ = host::RemoveChildEntry(from_, node_);
        to_->InsertChild(to_->GetChildCount(), node_);
    }
    void ExecuteUndo() override {
        // Takes the node off the end of the target first, then inserts it at its old place. As
        // with InsertCmd, the moved node must still be the target's last child.
        to_->RemoveChild(to_->GetChildCount() - 1);
        from_->InsertChild(index_, node_);
    }

private:
    IParallelNode* node_;
    IParallelNode* to_;
    // Null and -1 until the command has run, so undo is valid after an execution and not before.
    IParallelNode* from_ = nullptr;
    int index_ = -1;
};

// P1.items ─ I1(2, 架空线路工程) ─ B1(3, locked) ─ R1(4) ─ L1(7)
//                                                      └ M1(8)
//                                             ├ W1(5, 乙供)
//                                             └ J1(5, 甲供, 材料)
//                               └ B2(3, locked) ─ W2(5, 乙供)
//                                             └ J2(5, 甲供, 材料)
//          └ I2(2, 架空线路余物清理) ─ B3(3, locked) ─ W3(5, 乙供)
class SettlementNotifyTest : public vxtest::HostTest {
public:
    using HostTest::Add;
    using HostTest::Dialogs;
    using HostTest::Model;
    using HostTest::Node;
    using HostTest::Project;

    // Runs more than once in the table tests: gtest calls it before the body, and the loops call
    // it again for each case to start from a fresh tree. It therefore assigns every member anew.
    void SetUp() override {
        HostTest::SetUp();
        manager = std::make_unique<host::HostCommandManager>();
        notify = nullptr;
        host::HostProject& p = Project();
        // The stage that makes P1 a settlement project. With another stage, such as 招标控制价, the
        // tests expect no unlock and no question.
        p.page.Set(L"工程阶段", L"竣工结算");
        // The speciality of the item above a bill changes the rules: amounts of W1 and W2 count
        // here, while the same edit of W3 under I2 does not.
        i1 = Add(p.itemRoot, 2, L"I1", {{L"专业类型", CObject(L"架空线路工程")}});
        b1 = LockedBill(i1, L"B1", L"特征一");
        r1 = Add(b1, 4, L"R1", {{L"数量", CObject(1.0)}});
        // L1 and M1 differ in their class and hang below a norm item, so they show that a bill
        // also answers for nodes deeper than its direct children.
        l1 = Add(r1, 7, L"L1", {{L"数量", CObject(1.0)}, {L"类别", CObject(L"人工")}});
        m1 = Add(r1, 8, L"M1", {{L"数量", CObject(1.0)}, {L"类别", CObject(L"材料")}});
        // W1 has a supplier but no class, so clearing the materials leaves it in place, whereas J1
        // is taken.
        w1 = Add(b1, 5, L"W1", {{L"数量", CObject(2.0)}, {L"供货方", CObject(L"乙供")}});
        j1 = Add(
            b1, 5, L"J1",
            {{L"数量", CObject(1.0)}, {L"供货方", CObject(L"甲供")}, {L"类别", CObject(L"材料")}});
        b2 = LockedBill(i1, L"B2", L"特征二");
        w2 = Add(b2, 5, L"W2", {{L"数量", CObject(2.0)}, {L"供货方", CObject(L"乙供")}});
        j2 = Add(
            b2, 5, L"J2",
            {{L"数量", CObject(1.0)}, {L"供货方", CObject(L"甲供")}, {L"类别", CObject(L"材料")}});
        i2 = Add(p.itemRoot, 2, L"I2", {{L"专业类型", CObject(L"架空线路余物清理")}});
        b3 = LockedBill(i2, L"B3", L"特征三");
        w3 = Add(b3, 5, L"W3", {{L"数量", CObject(2.0)}, {L"供货方", CObject(L"乙供")}});
        // The tree is built with direct field writes, which are no commands. The observer joins
        // after that, and a test's first command meets the finished tree.
        Attach();
    }
    // Goes from the user to the used: the observer, then the manager with its commands, then the
    // model in the base class. The table loops call this at the end of each case and gtest calls
    // it again after the body, so a second run on empty pointers must do no harm; reset on a null
    // unique_ptr does nothing.
    void TearDown() override {
        object.reset();
        notify = nullptr;
        manager.reset();
        HostTest::TearDown();
    }

    // Gives the bill the lock flag, the status 合同内 and a text. Cases below change the status or
    // leave the flag or text out to show that the outcome depends on them. The unlock field is
    // deliberately not written, so a test can tell an absent field from a zero.
    HostNode* LockedBill(IParallelNode* parent, const std::wstring& id, const wchar_t* text) {
        return Add(parent, 3, id,
                   {{L"固定综合单价", CObject(1)},
                    {L"清单状态", CObject(L"合同内")},
                    {L"项目特征", CObject(text)}});
    }

    // A new observer made by its key for the project, attached to the top-level manager->
    void Attach(const wchar_t* projectId = L"P1") {
        // The typed pointer gives the tests access to the TEST_ methods, while object holds the
        // created instance. Passing nullptr for the project id attaches an observer that was told
        // no project.
        notify = vxtest::AttachObserver<CPwReCalcJsBillCostCmdNotify>(
            object, L"solvane.ui.PwReCalcJsBillCostCmdNotify", *manager, projectId);
    }

    // The command stays with the manager after execution: tests go on reading it through the raw
    // pointer and find it with GetLastCommand, UndoLast and RedoLast.
    bool Run(CommandBase* command) { return manager->Execute(command); }

    // The bills whose unlock field reads 1, by id.
    std::string Unlocked() {
        // Lists the bills in the fixed order B1, B2, B3, not in the order they were unlocked, and
        // gives an empty string for none. Bills that a case adds itself, such as B4, are not
        // looked at.
        std::string out;
        for (HostNode* bill : {b1, b2, b3})
            if (host::FieldInt(bill, kUnlock) == 1)
                out += (out.empty() ? "" : ",") + vxtest::U8(bill->Id());
        return out;
    }

    // A live view of the boxes shown so far, so sizes add up over the commands of a test until the
    // dialogs are cleared.
    const std::vector<host::ShownBox>& Boxes() { return Dialogs().Shown(); }
    // Reads the remembered answer from the shared CRecalcJsBillCost instance, not from the
    // observer.
    CStringW Answer() { return CRecalcJsBillCost::GetInstance()->GetJgMatCalcSign(L"P1"); }

    // Declared before object, so it is destroyed after it even without TearDown, because members
    // go in reverse order.
    std::unique_ptr<host::HostCommandManager> manager;
    std::unique_ptr<sof::framework::IObject> object;
    CPwReCalcJsBillCostCmdNotify* notify = nullptr;
    // Set anew by every SetUp. A case table is built before the loop calls SetUp, so its lambdas
    // take the fixture as a parameter and read these pointers when they run; a captured node would
    // belong to the former tree.
    HostNode *i1, *b1, *r1, *l1, *m1, *w1, *j1, *b2, *w2, *j2, *i2, *b3, *w3;
};

}  // namespace

TEST_F(SettlementNotifyTest, DoesNothingOutsideASettlementProjectOrWithoutAProject) {
    struct Case {
        const char* name;
        std::function<void(SettlementNotifyTest&)> setUp;
    } cases[] = {
        {"tender stage",
         [](SettlementNotifyTest& t) {
             t.Project().page.Set(L"工程阶段", L"招标控制价");
             t.Attach();
         }},
        {"no project id", [](SettlementNotifyTest& t) { t.Attach(nullptr); }},
        {"unknown project", [](SettlementNotifyTest& t) { t.Attach(L"P9"); }},
        {"another parameter only",
         [](SettlementNotifyTest& t) {
             // Attached without a project id and then given P1 under a different parameter name:
             // the value alone must not be taken for the project.
             t.Attach(nullptr);
             t.notify->SetNotifyParam({L"工程名称", L"P1"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*this);
        // Two edits that have an effect in the normal fixture: the first unlocks B1 and the second
        // raises the owner-supplied question. Their silence here therefore means something.
        ASSERT_TRUE(Run(Modify(b1, Key(68), L"新特征")));
        ASSERT_TRUE(Run(Modify(j1, Key(6), L"9", 2)));
        EXPECT_EQ(Unlocked(), "");
        // Not even an empty nested manager may be left behind.
        EXPECT_EQ(notify->TEST_NestedManagerCount(), 0);
        EXPECT_TRUE(Boxes().empty());
        // The cases share one tree, with no SetUp between them, so both edits are taken back
        // before the next case.
        ASSERT_TRUE(manager->UndoLast());
        ASSERT_TRUE(manager->UndoLast());
    }
}

TEST_F(SettlementNotifyTest, ChangedBillTextUnlocksOnceAndFollowsUndoAndRedo) {
    ASSERT_TRUE(Run(Modify(b1, Key(68), L"新特征")));
    EXPECT_EQ(Unlocked(), "B1");
    // The observer keeps its unlock commands in a separate manager for each top-level command and
    // finds it by the command's pointer, which is how undo and redo of that command reach them.
    CommandBase* command = manager->GetLastCommand();
    ASSERT_NE(notify->TEST_NestedManager(command), nullptr);
    EXPECT_EQ(notify->TEST_NestedManager(command)->GetCount(), 1);

    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Unlocked(), "");
    // Stronger than the check before it: a field written back as 0 would also read as locked, but
    // undo has to remove a field that was not there.
    EXPECT_FALSE(host::HasField(b1, kUnlock));
    EXPECT_EQ(Text(b1, 68), "特征一");

    // A redone change is recalculated again, not left locked with a stale price.
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(Text(b1, 68), "新特征");
    EXPECT_EQ(Unlocked(), "B1");
    // A second round of undo and redo shows that repeated recalculation does not pile up: the
    // nested manager still holds one unlock at the end.
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Unlocked(), "");
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(Unlocked(), "B1");
    EXPECT_EQ(notify->TEST_NestedManager(command)->GetCount(), 1);
}

TEST_F(SettlementNotifyTest, UndoTakesBackTheUnlocksNewestFirst) {
    // Both texts change in one command, so one nested manager holds the two unlocks, B1 before B2.
    ASSERT_TRUE(Run(Union({Modify(b1, Key(68), L"甲"), Modify(b2, Key(68), L"乙")})));
    EXPECT_EQ(Unlocked(), "B1,B2");
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Unlocked(), "");
    // The journal of the undo lists the writes in the order they were made.
    std::vector<std::wstring> order;
    // The journal also holds writes to other fields, such as the restored texts, so it is filtered
    // by the unlock field. Unlocked in the order B1, B2, the bills have to be locked in the order
    // B2, B1.
    for (const host::FieldChange& f : manager->LastJournal().FieldChanges())
        if (f.key == kUnlock) order.push_back(f.node->Id());
    EXPECT_EQ(order, (std::vector<std::wstring>{L"B2", L"B1"}));
}

TEST_F(SettlementNotifyTest, SnapshotComparisonJudgesTheCostChildren) {
    struct Case {
        // Direct writes in a case happen before Run and so belong to the state the observer
        // compares with; what counts as a change is what the returned command does.
        const char* name;
        // Prepares the tree (before the observer's snapshot), then answers the command.
        std::function<CommandBase*(SettlementNotifyTest&)> command;
        // The expected ids in the form Unlocked() gives, with B4 added at the end where a case
        // creates it.
        const char* unlocked;
    } cases[] = {
        {"consumption item amount", [](auto& t) { return Modify(t.w1, Key(6), L"3", 2); }, "B1"},
        {"norm item", [](auto& t) { return Modify(t.r1, Key(41), L"5", 2); }, "B1"},
        {"labour under a norm item", [](auto& t) { return Modify(t.l1, Key(6), L"4", 2); }, "B1"},
        {"hidden node",
         [](auto& t) {
             // With kind 0 the item is left out of the comparison, so the same edit that unlocked
             // B1 in the first case has no effect.
             t.w1->SetKind(0);
             return Modify(t.w1, Key(6), L"3", 2);
         },
         ""},
        {"mix-proportion labour",
         [](auto& t) {
             // The flag alone turns the labour case above round: L1 with the same edit unlocked B1
             // there.
             t.l1->SetFieldValue(L"是否配合比", CObject(1));
             return Modify(t.l1, Key(6), L"4", 2);
         },
         ""},
        {"equipment is no cost child",
         [](auto& t) {
             // A node of type 13 directly under a bill is not compared, so its new amount goes
             // unnoticed.
             HostNode* e = t.Add(t.b1, 13, L"E1");
             return Modify(e, Key(6), L"4", 2);
         },
         ""},
        {"residue-clearing consumption item", [](auto& t) { return Modify(t.w3, Key(6), L"3", 2); },
         ""},
        {"residue-clearing mix-proportion material",
         [](auto& t) {
             // Under I2 the rule is reversed: plain W3 is ignored in the case before, and it
             // starts to count once it is a mix-proportion material.
             t.w3->SetFieldValue(L"是否配合比", CObject(1));
             t.w3->SetFieldValue(L"类别", CObject(L"材料"));
             return Modify(t.w3, Key(6), L"3", 2);
         },
         "B3"},
        {"bid-locked bill",
         [](auto& t) {
             // This lock on the bill outranks the changed child, and the bill stays as it is.
             t.b1->SetFieldValue(L"招标锁定", CObject(1));
             return Modify(t.w1, Key(6), L"3", 2);
         },
         ""},
        {"hidden bill",
         [](auto& t) {
             t.b1->SetKind(0);
             return Modify(t.b1, Key(68), L"新特征");
         },
         ""},
        {"bill in another status",
         [](auto& t) {
             t.b1->SetFieldValue(L"清单状态", CObject(L"变更"));
             return Modify(t.b1, Key(68), L"新特征");
         },
         ""},
        {"bill already unlocked",
         [](auto& t) {
             // B1 is at 1 before the command runs and stays there; B2 is the one unlocked by the
             // edit of W2.
             t.b1->SetFieldValue(L"解锁重算", CObject(1));
             return Modify(t.w2, Key(6), L"3", 2);
         },
         "B1,B2"},
        {"new consumption item",
         [](auto& t) {
             // The new node is not in the tree until the command inserts it. It has no earlier
             // state to compare with, and that counts as a change.
             HostNode* n = t.Model().NewNode(5, L"N1");
             n->SetFieldValue(L"供货方", CObject(L"乙供"));
             return new InsertCmd(t.b2, n);
         },
         "B2"},
        // A cost child that is no longer under its bill counts as changed, whatever removed it.
        {"removal by a command of no known id", [](auto&) -> CommandBase* { return nullptr; },
         "B2"},
        {"bill that the command locks",
         [](auto& t) {
             // B4 starts without the lock flag and gets it from the command itself through field
             // 97. No text or child of it changes, yet a bill that has just become locked and has
             // content is unlocked.
             HostNode* b =
                 t.Add(t.i1, 3, L"B4",
                       {{L"清单状态", CObject(L"合同内")}, {L"项目特征", CObject(L"特征四")}});
             return Modify(b, Key(97), L"1", 1);
         },
         "B4"},
        {"bill that the command locks, empty text, no children",
         [](auto& t) {
             // The counterpart with neither text nor children: there is nothing to recalculate, so
             // becoming locked is not enough.
             HostNode* b = t.Add(t.i1, 3, L"B4", {{L"清单状态", CObject(L"合同内")}});
             return Modify(b, Key(97), L"1", 1);
         },
         ""},
        {"bill that the command locks, empty text, one child",
         [](auto& t) {
             HostNode* b = t.Add(t.i1, 3, L"B4", {{L"清单状态", CObject(L"合同内")}});
             // One cost child is content enough, even with the text still empty.
             t.Add(b, 5, L"W4", {{L"供货方", CObject(L"乙供")}});
             return Modify(b, Key(97), L"1", 1);
         },
         "B4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CommandBase* command = c.command(*this);
        // A null result stands for the removal case, which deletes W2 with the library's own
        // command. SetUp has run by now, so w2 belongs to this case's tree.
        if (!command) command = new ZjFrondEx::cmd::CDeleteCmd(w2);
        ASSERT_TRUE(Run(command));
        std::string unlocked = Unlocked();
        // The lookup gives null in the cases without a B4, and the condition then stops before
        // reading the field.
        if (HostNode* b4 = Node(L"B4"); b4 && host::FieldInt(b4, kUnlock) == 1)
            unlocked += (unlocked.empty() ? "" : ",") + std::string("B4");
        EXPECT_EQ(unlocked, c.unlocked);
        EXPECT_TRUE(Boxes().empty());
        TearDown();
    }
}

// Removals the snapshot comparison judges: a norm item that holds an item, the library's delete
// command at top level, an owner-supplied item (the question first), a split item's part (the
// part counts, not the split item); undo locks the bills again.
TEST_F(SettlementNotifyTest, RemovedCostChildrenCountWhateverRemovedThem) {
    struct Case {
        const char* name;
        std::function<CommandBase*(SettlementNotifyTest&)> command;
        const char* unlocked;
        // How many questions the command raises. Where no answer is scripted, the default No
        // applies, so one box goes with an empty unlocked list. In the case that moves W2 the
        // receiving bill B1 stays locked, since W2 is no new node there, while B2 has lost a
        // child.
        size_t boxes;
    } cases[] = {
        {"host delete of a norm item holding an item",
         [](auto& t) {
             // Deleting R1 takes RW along with it, yet B1 is unlocked once and nobody is asked, as
             // not everything removed is owner-supplied.
             t.Add(t.r1, 5, L"RW", {{L"供货方", CObject(L"乙供")}});
             return new ZjFrondEx::cmd::CDeleteCmd(t.r1);
         },
         "B1", 0},
        {"the library's delete command at top level",
         [](auto& t) -> CommandBase* {
             // The object comes from its string key and is reached through the interface, which is
             // also a command, so the same pointer can be returned for Run.
             auto* command =
                 dynamic_cast<IDeleteWstCmd*>(createObject(L"solvane.commoncmd.deletewstcmd_pw"));
             command->AddNode(t.w2);
             return command;
         },
         "B2", 0},
        {"an owner-supplied item, answered yes",
         [](auto& t) {
             // The answer has to be queued before the command runs, because the question comes up
             // during its execution.
             t.Dialogs().Script(IDYES);
             return new ZjFrondEx::cmd::CDeleteCmd(t.j2);
         },
         "B2", 1},
        {"an item moved to another locked bill: only the bill it left",
         [](auto& t) -> CommandBase* { return new MoveCmd(t.w2, t.b1); }, "B2", 0},
        {"a part of a split item",
         [](auto& t) {
             HostNode* split = t.Add(t.b2, 5, L"S1", {{L"拆分", CObject(1)}});
             // The part is 甲供 and its split item names no supplier. If the split item counted too,
             // the change would be mixed and would not ask; the expected single box shows that the
             // part stands alone.
             HostNode* part = t.Add(split, 5, L"P1", {{L"供货方", CObject(L"甲供")}});
             return new ZjFrondEx::cmd::CDeleteCmd(part);
         },
         "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CommandBase* command = c.command(*this);
        // Taken after the case has prepared its tree and before the command runs, so undo is
        // compared with exactly the state the command found.
        const std::string before = vxtest::SnapshotAll();
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(Unlocked(), c.unlocked);
        EXPECT_EQ(Boxes().size(), c.boxes);
        ASSERT_TRUE(manager->UndoLast());
        // Compares the whole model, so a leftover unlock field or a child put back at the wrong
        // index would show up as well.
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        TearDown();
    }
}

// Deleting a proxy through the host's proxy delete also removes the item it stands for: the
// dealt list names that item, so its locked bill is judged (an owner-supplied item asks).
TEST_F(SettlementNotifyTest, ProxyDeleteNamesTheItemItsProxyStoodFor) {
    // The proxy sits under B1 while the item it stands for belongs to B2, which keeps the two
    // bills apart in the result.
    HostNode* px = AddProxy(b1, 516, j2, L"PX");
    // Builds the inner delete for the node that the host command passes in; the property page is
    // taken from that node's own project.
    host::DeleteWstCmdMaker maker = [](IParallelNode* item) -> CommandBase* {
        auto* command =
            dynamic_cast<IDeleteWstCmd*>(createObject(L"solvane.commoncmd.deletewstcmd_pw"));
        command->AddNode(item);
        command->SetPropertyPage(common::tool::GetPropPageBase(item->GetProjectId()));
        return command;
    };
    Dialogs().Script(IDYES);
    auto* command = new host::CDeleteWstCmdProxy(px, maker);
    ASSERT_TRUE(Run(command));
    EXPECT_FALSE(j2->IsAttached());
    // The node the command was given comes first and the item behind it second. The other order
    // appears when the item itself is deleted and takes its proxy along.
    EXPECT_EQ(host::ToVector(*command->GetDealNodeList()), (std::vector<IParallelNode*>{px, j2}));
    ASSERT_EQ(Boxes().size(), 1u);
    // Judged by J2's bill B2. B1 lost nothing but a proxy and stays locked.
    EXPECT_EQ(Unlocked(), "B2");
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Unlocked(), "");
    EXPECT_TRUE(j2->IsAttached());
}

TEST_F(SettlementNotifyTest, SplitItemsAreJudgedByTheirParts) {
    // S1 is a split item of B2 with a consumption part P1 and an equipment part E1.
    HostNode* s1 = Add(b2, 5, L"S1", {{L"拆分", CObject(1)}, {L"数量", CObject(1.0)}});
    HostNode* p1 = Add(s1, 5, L"P1", {{L"数量", CObject(1.0)}, {L"供货方", CObject(L"甲供")}});
    // An equipment part beside the consumption part. It has to be there, though no edit touches
    // it, to show that a part of type 13 does not influence the judgement.
    HostNode* e1 = Add(s1, 13, L"E1", {{L"数量", CObject(1.0)}});
    (void)e1;

    // The changed part is counted by itself: an owner-supplied part alone asks.
    ASSERT_TRUE(Run(Union({Modify(p1, Key(6), L"2", 2), Modify(s1, Key(90), L"7", 2)})));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Unlocked(), "");
    ASSERT_TRUE(manager->UndoLast());

    // A change of the split item itself, its consumption part unchanged, unlocks: the equipment
    // part, which is no cost child, does not hide it.
    Dialogs().Clear();
    // Without a changed part the split item counts itself. It has no 甲供 supplier, so B2 is
    // unlocked without a question, although the earlier No is still remembered.
    ASSERT_TRUE(Run(Modify(s1, Key(6), L"2", 2)));
    EXPECT_EQ(Unlocked(), "B2");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettlementNotifyTest, OwnerSuppliedQuestionIsAskedOncePerProject) {
    // No, the default button, is remembered and followed.
    ASSERT_TRUE(Run(Modify(j1, Key(6), L"5", 2)));
    ASSERT_EQ(Boxes().size(), 1u);
    const host::ShownBox& box = Boxes()[0];
    EXPECT_EQ(box.owner, host::kMainWindow);
    EXPECT_EQ(box.text, kQuestion);
    EXPECT_EQ(box.caption, L"提示");
    EXPECT_EQ(box.icon, MB_ICONQUESTION);
    EXPECT_EQ(box.buttons, MB_YESNO);
    EXPECT_EQ(box.defaultAnswer, IDNO);
    EXPECT_EQ(Answer(), L"否");
    EXPECT_EQ(Unlocked(), "");
    // The model logs service calls with their arguments; this proves that the answer is stored
    // under the project id.
    const host::Call* set = Model().LastCall(L"SetJgMatCalcSign");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->args, (std::vector<std::wstring>{L"P1", L"否"}));

    // Another bill and another item, but the same project: the stored No applies and the box count
    // stays at 1.
    ASSERT_TRUE(Run(Modify(j2, Key(6), L"5", 2)));
    Attach();  // a new observer of the same project follows the same answer
    ASSERT_TRUE(Run(Modify(j1, Key(6), L"6", 2)));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Unlocked(), "");

    // With "是" remembered, owner-supplied changes unlock without asking.
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"是");
    ASSERT_TRUE(Run(Modify(j2, Key(6), L"6", 2)));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Unlocked(), "B2");
}

TEST_F(SettlementNotifyTest, YesUnlocksEveryBillThatNeedsTheAnswerAfterOneQuestion) {
    Dialogs().Script(IDYES);
    // Two bills wait for the answer in the same command. It is asked for once and then applied to
    // both.
    ASSERT_TRUE(Run(Union({Modify(j1, Key(6), L"5", 2), Modify(j2, Key(6), L"5", 2)})));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Answer(), L"是");
    EXPECT_EQ(Unlocked(), "B1,B2");
}

TEST_F(SettlementNotifyTest, OwnerSuppliedRelationOfChangedChildren) {
    struct Case {
        const char* name;
        std::function<CommandBase*(SettlementNotifyTest&)> command;
        // True if the question is expected. It appears when the changed children are
        // owner-supplied throughout; a single other item among them settles the matter, and the
        // bill is unlocked without asking.
        bool asks;
    } cases[] = {
        {"owner-supplied item changed", [](auto& t) { return Modify(t.j1, Key(6), L"5", 2); },
         true},
        {"owner-supplied before, supplier changed",
         [](auto& t) { return Modify(t.j1, Key(34), L"乙供"); }, true},
        {"supplier changed to owner-supplied",
         [](auto& t) { return Modify(t.w1, Key(34), L"甲供"); }, false},
        {"new owner-supplied item",
         [](auto& t) {
             // A node that did not exist before the command is judged by the supplier it arrives
             // with. Existing ones go by the supplier they had before: J1 changed to 乙供 still
             // asks, W1 changed to 甲供 does not.
             HostNode* n = t.Model().NewNode(5, L"N1");
             n->SetFieldValue(L"供货方", CObject(L"甲供"));
             return new InsertCmd(t.b1, n);
         },
         true},
        {"owner-supplied and other item changed",
         [](auto& t) {
             return Union({Modify(t.j1, Key(6), L"5", 2), Modify(t.w1, Key(6), L"5", 2)});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(Run(c.command(*this)));
        EXPECT_EQ(Boxes().size(), c.asks ? 1u : 0u);
        // Where the box appears the default No keeps B1 locked; otherwise the change unlocks it at
        // once.
        EXPECT_EQ(Unlocked(), c.asks ? "" : "B1");
        TearDown();
    }
}

TEST_F(SettlementNotifyTest, AddedItemsAreJudgedByTheFocusNode) {
    using host::CAddSelfDefineWastageCmd;
    using host::CAddWastCmdProxy;
    // The search starts at the command's focus node and goes up to a bill. An item added under W1
    // therefore unlocks B1. In the last case the focus is the proxy under B1, not the item under
    // B2, and neither bill is unlocked.
    struct Case {
        const char* name;
        std::function<CommandBase*(SettlementNotifyTest&)> command;
        const char* unlocked;
        size_t boxes;
    } cases[] = {
        {"self-defined item",
         [](auto& t) {
             return new CAddSelfDefineWastageCmd(t.b1, 5, {{L"供货方", CObject(L"乙供")}});
         },
         "B1", 0},
        {"self-defined norm item",
         [](auto& t) { return new CAddSelfDefineWastageCmd(t.b2, 4, {}); }, "B2", 0},
        {"self-defined owner-supplied item",
         [](auto& t) {
             return new CAddSelfDefineWastageCmd(t.b1, 5, {{L"供货方", CObject(L"甲供")}});
         },
         "", 1},
        {"self-defined bill", [](auto& t) { return new CAddSelfDefineWastageCmd(t.i1, 3, {}); }, "",
         0},
        {"item of the residue-clearing speciality",
         [](auto& t) { return new CAddSelfDefineWastageCmd(t.b3, 5, {}); }, "", 0},
        {"item under an item of a bill", [](auto& t) { return new CAddWastCmdProxy(t.w1, 10, {}); },
         "B1", 0},
        {"item added through a proxy",
         [](auto& t) { return new CAddWastCmdProxy(t.b1, 5, {}, true, t.b2); }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(Run(c.command(*this)));
        EXPECT_EQ(Unlocked(), c.unlocked);
        EXPECT_EQ(Boxes().size(), c.boxes);
        ASSERT_TRUE(manager->UndoLast());
        // The table has no case with an unlock of its own before the command, so undo must leave
        // the list empty.
        EXPECT_EQ(Unlocked(), "");
        TearDown();
    }
}

TEST_F(SettlementNotifyTest, RemovedItemsAreJudgedPerBill) {
    using host::CClearCmd;
    using host::ClearKind;
    // Everything a command removes is grouped by bill first, and the owner-supplied rule is then
    // applied to each group. J2 alone asks; W2 and J2 together do not.
    struct Case {
        const char* name;
        std::function<CommandBase*(SettlementNotifyTest&)> command;
        const char* unlocked;
        size_t boxes;
    } cases[] = {
        {"owner-supplied materials cleared",
         [](auto& t) { return new CClearCmd(t.b2, ClearKind::Material); }, "", 1},
        {"a norm item among them",
         [](auto& t) {
             // W2 is switched to 甲供, so both items of B2 are owner-supplied. The removed norm item
             // R2 is then the single reason why no question comes.
             t.Add(t.b2, 4, L"R2");
             t.w2->SetFieldValue(L"供货方", CObject(L"甲供"));
             return new CClearCmd(t.b2, ClearKind::Quantity);
         },
         "B2", 0},
        {"all quantities of two bills",
         [](auto& t) { return new CClearCmd(t.i1, ClearKind::Quantity); }, "B1,B2", 0},
        {"norm items", [](auto& t) { return new CClearCmd(t.b1, ClearKind::Ration); }, "B1", 0},
        {"equipment-like materials of a line speciality",
         [](auto& t) {
             // Both the flag 设备性材料 and the speciality of I1 matter here: such a material is
             // treated as equipment, and its removal does not affect the price.
             t.Add(t.b2, 5, L"E2", {{L"类别", CObject(L"设备")}, {L"设备性材料", CObject(L"1")}});
             return new CClearCmd(t.b2, ClearKind::Equipment);
         },
         "", 0},
        {"composite delete",
         [](auto& t) {
             // W1 and W2 belong to different bills, so one command has to unlock two of them.
             return new host::CCompositeDeleteCmd(CVxList<IParallelNode*>{t.w1, t.w2});
         },
         "B1,B2", 0},
        {"composite delete of an owner-supplied item",
         [](auto& t) { return new host::CCompositeDeleteCmd(CVxList<IParallelNode*>{t.j2}); }, "",
         1},
        {"residue-clearing bill",
         [](auto& t) { return new host::CCompositeDeleteCmd(CVxList<IParallelNode*>{t.w3}); }, "B3",
         0},
        {"detail delete", [](auto& t) { return new Cmd_DeleteDetailItemInfo(t.w2); }, "B2", 0},
        {"detail delete of an owner-supplied item",
         [](auto& t) { return new Cmd_DeleteDetailItemInfo(t.j1); }, "", 1},
        {"detail delete of a bill", [](auto& t) { return new Cmd_DeleteDetailItemInfo(t.b1); }, "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CommandBase* command = c.command(*this);
        std::string before = vxtest::SnapshotAll();
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(Unlocked(), c.unlocked);
        EXPECT_EQ(Boxes().size(), c.boxes);
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        TearDown();
    }
}

TEST_F(SettlementNotifyTest, DeletionThroughTheProxyDeleteCommandUnlocksTheBill) {
    // The host's delete of a consumption item runs the delete command inside its proxy command.
    HostNode* px = AddProxy(i1, 516, w1, L"PX");
    host::DeleteWstCmdMaker maker = [](IParallelNode* item) -> CommandBase* {
        return new ZjFrondEx::cmd::CDeleteCmd(item);
    };
    auto* command = new host::CDeleteWstCmdProxy(w1, maker);
    EXPECT_EQ(command->GetCommandId(), L"qty.cmd.deletewstcmdproxy");
    // The list does not exist until the command has run, so code that handles the command earlier
    // has to expect null.
    EXPECT_EQ(command->GetDealNodeList(), nullptr);
    ASSERT_TRUE(Run(command));
    ASSERT_NE(command->GetDealNodeList(), nullptr);
    // The maker deletes the item alone, so the list names just W1 and the proxy PX stays attached.
    EXPECT_EQ(host::ToVector(*command->GetDealNodeList()), std::vector<IParallelNode*>{w1});
    EXPECT_EQ(Unlocked(), "B1");
    EXPECT_TRUE(px->IsAttached());
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Unlocked(), "");
    EXPECT_TRUE(w1->IsAttached());
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(Unlocked(), "B1");
    EXPECT_FALSE(w1->IsAttached());

    // A delete that takes the item's proxy along names both, item first.
    HostNode* px2 = AddProxy(i1, 516, w2, L"PX2");
    // The proxy pointer is captured by value, so the maker can be called at any later moment,
    // after the local variable is gone as well.
    auto* both = new host::CDeleteWstCmdProxy(w2, [px2](IParallelNode* item) -> CommandBase* {
        // The order of the deletes is the order in which the dealt list names the nodes: the item,
        // then its proxy.
        CVxList<ZjFrondEx::cmd::CommandBaseEx*> deletes{new ZjFrondEx::cmd::CDeleteCmd(item),
                                                        new ZjFrondEx::cmd::CDeleteCmd(px2)};
        return new ZjFrondEx::cmd::CUnionCmd(deletes, nullptr);
    });
    ASSERT_TRUE(Run(both));
    EXPECT_EQ(host::ToVector(*both->GetDealNodeList()), (std::vector<IParallelNode*>{w2, px2}));
    // B1 is still unlocked from the redo above; this command adds B2.
    EXPECT_EQ(Unlocked(), "B1,B2");
}

TEST_F(SettlementNotifyTest, HostDeleteRunsThePluginDeleteCommandInsideTheProxyCommand) {
    // The maker the host uses: the plug-in's delete command by its key, configured through its
    // interface.
    host::DeleteWstCmdMaker maker = [](IParallelNode* item) -> CommandBase* {
        sof::framework::IObject* object = createObject(L"solvane.commoncmd.deletewstcmd_pw");
        auto* command = dynamic_cast<IDeleteWstCmd*>(object);
        // An object of another type is deleted at once, since nobody else would own it, and null
        // tells the host command that there is no delete command.
        if (!command) {
            delete object;
            return nullptr;
        }
        command->AddNode(item);
        command->SetPropertyPage(common::tool::GetPropPageBase(item->GetProjectId()));
        command->SetPrjSpeType(1);
        command->SetDelProxy(true);
        return command;
    };
    {
        // Creates the command once just to see whether it is available. The block ends the probe's
        // life before the real test starts, and a missing command skips the test instead of
        // failing it.
        std::unique_ptr<sof::framework::IObject> probe(
            createObject(L"solvane.commoncmd.deletewstcmd_pw"));
        if (!dynamic_cast<IDeleteWstCmd*>(probe.get()))
            GTEST_SKIP() << "the plug-in's delete command is not part of this build";
    }
    std::string before = vxtest::SnapshotAll();
    auto* command = new host::CDeleteWstCmdProxy(w2, maker);
    ASSERT_TRUE(Run(command));
    EXPECT_FALSE(w2->IsAttached());
    ASSERT_NE(command->GetDealNodeList(), nullptr);
    // Proxies are to be deleted too, but W2 has none in this tree, so the list holds W2 alone.
    EXPECT_EQ(host::ToVector(*command->GetDealNodeList()), std::vector<IParallelNode*>{w2});
    EXPECT_EQ(Unlocked(), "B2");
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Unlocked(), "");
    EXPECT_TRUE(w2->IsAttached());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(SettlementNotifyTest, ASecondExecutionOfTheSameCommandReplacesItsNestedManager) {
    // The observer told directly, as a host may for a command it runs again.
    CModifyCmd command(b1, ModifyDataValue(3, L"新特征", Key(68)));
    // The call before execution records the state to compare with, and the one after it compares.
    // Executing ahead of the first call would leave no difference to find.
    notify->CommandPreComplate(&command);
    command.ExecuteCommand();
    notify->CommandExecuteComplate(&command);
    EXPECT_EQ(Unlocked(), "B1");

    notify->CommandPreComplate(&command);
    // A direct write stands in for the second execution, so that this run has an effect of its
    // own: B2 changes while B1 is already unlocked.
    b2->SetFieldValue(Key(68), CObject(L"变了"));
    notify->CommandExecuteComplate(&command);
    EXPECT_EQ(Unlocked(), "B1,B2");
    // The second run must not add an entry for the same command, nor append its unlock to the
    // earlier one.
    EXPECT_EQ(notify->TEST_NestedManagerCount(), 1);
    ASSERT_NE(notify->TEST_NestedManager(&command), nullptr);
    EXPECT_EQ(notify->TEST_NestedManager(&command)->GetCount(), 1);

    // Only the unlock of the second execution is left to undo.
    notify->CommandUndoComplate(&command);
    // B1 stays unlocked because its unlock belonged to the nested manager that was replaced.
    EXPECT_EQ(Unlocked(), "B1");
}

TEST_F(SettlementNotifyTest, UnlockIsANestedModifyCommand) {
    ASSERT_TRUE(Run(Modify(w2, Key(6), L"9", 2)));
    CommandBase* top = manager->GetLastCommand();
    frond::commkit::CommandManager* nested = notify->TEST_NestedManager(top);
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->GetCount(), 1);
    auto* unlock = dynamic_cast<CModifyCmd*>(nested->GetAt(0));
    ASSERT_NE(unlock, nullptr);
    // The edit was made on W2, but the nested command works on the bill above it.
    EXPECT_EQ(unlock->GetFocusNode(), b2);
    ASSERT_EQ(unlock->GetModify()->GetSize(), 1);
    const ModifyDataValue& r = (*unlock->GetModify())[0];
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.newValue, L"1");
    // The record names the field by its text, unlike the edits of this file, which use numbered
    // keys.
    EXPECT_EQ(r.key, kUnlock);
}

TEST_F(SettlementNotifyTest, ConsumptionItemEditUnlocksTheBillAboveAndUndoLocksItAgain) {
    struct Case {
        const char* name;
        ModifyDataValue record;
        // Editing the content itself gives "3". Switching the relation from 1 to 0 rewrites the
        // content instead: the old "2" is multiplied by the bill's amount 4 and becomes "2*4".
        const char* content;  // after the edit
    } cases[] = {
        {"content", ModifyDataValue(3, L"3", Key(8)), "3"},
        {"relation to the parent", ModifyDataValue(1, L"0", Key(131)), "2*4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The parent amount that the second case needs. It is written after SetUp, which would
        // otherwise throw it away with the old tree.
        b1->SetFieldValue(Key(6), CObject(4.0));
        // The starting state is written directly, not through commands, so it leaves nothing on
        // the undo stack and unlocks nothing.
        for (auto& [key, value] :
             std::initializer_list<std::pair<CStringW, CObject>>{{Key(5), CObject(L"m")},
                                                                 {Key(131), CObject(L"1")},
                                                                 {Key(8), CObject(L"2")},
                                                                 {Key(7), CObject(L"含量*父级量")}})
            w1->SetFieldValue(key, value);
        ASSERT_TRUE(Run(new CModifyWstCmd_PW(w1, c.record, L"架空线路工程")))
            << vxtest::U8(manager->LastError());
        EXPECT_EQ(Text(w1, 8), c.content);
        EXPECT_EQ(Unlocked(), "B1");
        EXPECT_TRUE(Boxes().empty());
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(Unlocked(), "");
        // The relation edit changes two fields, so undo has to bring back the content as well as
        // the relation.
        EXPECT_EQ(Text(w1, 8), "2");
        EXPECT_EQ(Text(w1, 131), "1");
        ASSERT_TRUE(manager->RedoLast());
        EXPECT_EQ(Text(w1, 8), c.content);
        EXPECT_EQ(Unlocked(), "B1");
        TearDown();
    }
}

// ---- the host commands ----

TEST_F(SettlementNotifyTest, HostCommandsAnswerTheirIdsFocusAndDealtNodes) {
    // Puts the proxy under B1 and the real item under B2, so the checks can tell the two nodes
    // apart. The focus is the proxy, and the dealt list names it first.
    auto* add = new host::CAddWastCmdProxy(b1, 5, {{L"名称", CObject(L"新")}}, true, b2);
    ASSERT_TRUE(Run(add));
    EXPECT_EQ(add->GetCommandId(), L"solvane.cmd.addwastcmdproxy");
    EXPECT_EQ(add->GetFocusNode(), add->Proxy());
    EXPECT_EQ(add->Proxy()->GetParent(), b1);
    EXPECT_EQ(add->Item()->GetParent(), b2);
    EXPECT_EQ(host::ToVector(*add->GetDealNodeList()),
              (std::vector<IParallelNode*>{add->Proxy(), add->Item()}));

    auto* clear = new host::CClearCmd(b1, host::ClearKind::Material);
    ASSERT_TRUE(Run(clear));
    EXPECT_EQ(clear->GetCommandId(), L"qty.cmd.clearmaterial");
    EXPECT_EQ(clear->GetFocusNode(), b1);
    // This command gives no dealt list even after it has run; what it removed has to be read from
    // its sub-commands.
    EXPECT_EQ(clear->GetDealNodeList(), nullptr);
    // M1 lies below a norm item; J1 is a material; the new item has no class.
    ASSERT_EQ(clear->GetSubCommandManager()->GetCount(), 2);
    EXPECT_FALSE(m1->IsAttached());
    EXPECT_FALSE(j1->IsAttached());

    auto* detail = new Cmd_DeleteDetailItemInfo(w1);
    EXPECT_EQ(detail->GetDelNode(), nullptr);
    // The focus is the parent of the item to delete and is known before execution, unlike the
    // deleted node, which is null until then.
    EXPECT_EQ(detail->GetFocusNode(), b1);
    ASSERT_TRUE(Run(detail));
    EXPECT_EQ(detail->GetDelNode(), w1);
    EXPECT_EQ(detail->GetFocusNode(), b1);

    // Three undos for three commands, newest first: the detail delete, the clear, the add.
    ASSERT_TRUE(manager->UndoLast());
    ASSERT_TRUE(manager->UndoLast());
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_TRUE(w1->IsAttached());
    EXPECT_TRUE(m1->IsAttached());
    // Back to R1, W1 and J1 under B1, and W2 and J2 under B2.
    EXPECT_EQ(b1->GetChildCount(), 3);
    EXPECT_EQ(b2->GetChildCount(), 2);
    // One redo repeats the add alone, so B1 has its proxy again and B2 its item, while W1, J1 and
    // M1 stay in place.
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(b1->GetChildCount(), 4);
    EXPECT_EQ(b2->GetChildCount(), 3);
}

TEST(SettlementToolkit, ClassifiesAndFingerprints) {
    // No fixture here, so the test resets the shared model itself, at the start and again at the
    // end.
    host::HostModel::Reset();
    host::HostModel& m = host::HostModel::Get();
    host::HostProject& p = m.AddProject(L"P1");
    HostNode* item = m.NewNode(2, L"I");
    item->SetFieldValue(L"专业类型", CObject(L"电缆线路工程"));
    p.itemRoot->InsertChild(0, item);
    HostNode* bill = m.NewNode(3, L"B");
    item->InsertChild(0, bill);
    HostNode* w = m.NewNode(5, L"W");
    bill->InsertChild(0, w);
    CRecalcJsBillCost* s = CRecalcJsBillCost::GetInstance();

    EXPECT_EQ(s->GetParentByType(w, 3), bill);
    EXPECT_EQ(s->GetParentByType(w, 2), item);
    // The path above W is a bill and an item, with no node of type 4, and the search ends in null.
    EXPECT_EQ(s->GetParentByType(w, 4), nullptr);
    EXPECT_EQ(s->GetWastSpceArr(w), L"电缆线路工程");
    // The speciality is sought above the node: W finds it on the item, but the item does not
    // report its own.
    EXPECT_EQ(s->GetWastSpceArr(item), L"");

    long empty = s->GetWastFieldValStr(w);
    // 0 is kept for a null node, so a node with no fields set still has to give something else.
    EXPECT_NE(empty, 0);
    EXPECT_EQ(s->GetWastFieldValStr(nullptr), 0);
    w->SetFieldValue(L"LastEditTag", CObject(L"改"));
    // The edit tag is left out of the fingerprint; otherwise merely touching an item would look
    // like a change of cost.
    EXPECT_EQ(s->GetWastFieldValStr(w), empty);
    w->SetFieldValue(L"数量", CObject(2.0));
    long two = s->GetWastFieldValStr(w);
    EXPECT_NE(two, empty);
    w->SetFieldValue(L"数量", CObject(2));
    // 2.0 and the integer 2 give the same fingerprint, so a number stored in another numeric type
    // is no change. The text "2" is one, and 2.5 shows that fractions are not cut off.
    EXPECT_EQ(s->GetWastFieldValStr(w), two);
    w->SetFieldValue(L"数量", CObject(L"2"));
    EXPECT_NE(s->GetWastFieldValStr(w), two);
    w->SetFieldValue(L"数量", CObject(2.5));
    EXPECT_NE(s->GetWastFieldValStr(w), two);

    EXPECT_FALSE(s->IsSbMatInJxDlSpec(dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(w)));
    w->SetFieldValue(L"设备性材料", CObject(L"1"));
    EXPECT_TRUE(s->IsSbMatInJxDlSpec(dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(w)));
    // The flag stays set and the speciality alone changes, which is enough to turn the answer to
    // false.
    item->SetFieldValue(L"专业类型", CObject(L"配电站房工程"));
    EXPECT_FALSE(s->IsSbMatInJxDlSpec(dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(w)));

    w->SetFieldValue(L"是否配合比", CObject(1));
    // The pair holds the expected answers for material first and for labour or machinery second.
    // Equipment is neither, even with the mix-proportion flag set.
    const std::pair<const wchar_t*, std::pair<bool, bool>> kinds[] = {{L"材料", {true, false}},
                                                                      {L"人工", {false, true}},
                                                                      {L"机械", {false, true}},
                                                                      {L"设备", {false, false}}};
    for (auto& [kind, expected] : kinds) {
        w->SetFieldValue(L"类别", CObject(kind));
        EXPECT_EQ(s->IsPhbRcjMat(w), expected.first) << ToUtf8(kind);
        EXPECT_EQ(CPhbConfigToolKit::IsPhbRgOrJxType(w), expected.second) << ToUtf8(kind);
    }
    w->SetFieldValue(L"是否配合比", CObject(0));
    EXPECT_FALSE(CPhbConfigToolKit::IsPhbRgOrJxType(w));

    // The project exists but has no stage yet; setting it on the page takes effect at the next
    // call.
    EXPECT_FALSE(s->IsJsPrj(L"P1"));
    p.page.Set(L"工程阶段", L"竣工结算");
    EXPECT_TRUE(s->IsJsPrj(L"P1"));
    EXPECT_FALSE(s->IsJsPrj(L"P2"));

    s->SetJgMatCalcSign(L"P1", L"是");
    EXPECT_EQ(s->GetJgMatCalcSign(L"P1"), L"是");
    // Answers are kept per project, and one without an answer reads as empty text, not as 否.
    EXPECT_EQ(s->GetJgMatCalcSign(L"P2"), L"");
    host::HostModel::Reset();  // the projects close
    // The remembered answer ends with the projects, so a project opened later under the same id is
    // asked again.
    EXPECT_EQ(s->GetJgMatCalcSign(L"P1"), L"");
}
