// The command framework: managers, observers, base commands, journal and rollback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frond/exception.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/command_notify.h"
#include "frond/command_proxy.h"
#include "frond/modify_record.h"
#include "frond/revise_event.h"
#include "frond/modify_cmd.h"
#include "frond/delete_cmd.h"
#include "frond/union_cmd.h"
#include "standin/host_command_manager.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "standin/node_types.h"
#include "tests/fixture.h"
#include "standin/journal.h"
#include "standin/model.h"
#include "standin/utf8.h"

namespace {

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using ZjFrondEx::cmd::CDeleteCmd;
using ZjFrondEx::cmd::CModifyCmd;
using ZjFrondEx::cmd::ModifyDataValue;
// Gives the tests that build nodes the host project and model; the plain CommandManager tests need
// neither and do without it.
class CommandTest : public vxtest::HostTest {};
using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::data::CObject;

// Records its runs in a shared trace; counts its destruction.
class TraceCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    // The trace is held by reference and written to even by the destructor, so it must outlive the
    // command. The tests declare it before the manager that owns the commands.
    TraceCmd(std::string name, std::vector<std::string>& trace, bool fail = false)
        : name_(std::move(name)), trace_(trace), fail_(fail) {
        // The id is what observers print and what AttachNotify filters on, as with "test.b" for
        // the command named b.
        m_strCommandId = CStringW(FromUtf8("test." + name_));
    }
    // The "~" entry shows when the owner destroys the command, which makes ownership part of the
    // expected order.
    ~TraceCmd() override { trace_.push_back("~" + name_); }
    void ExecuteCommand() override {
        trace_.push_back("do " + name_);
        // Thrown after the run is recorded, so a failing command still leaves its "do" entry.
        if (fail_) throw frond::Exception(L"失败了", nullptr);
    }
    void ExecuteUndo() override { trace_.push_back("undo " + name_); }
    void ExecuteRedo() override { trace_.push_back("redo " + name_); }

private:
    std::string name_;
    std::vector<std::string>& trace_;
    bool fail_;
};

class TraceNotify : public frond::commkit::CommandCompleteNotify {
public:
    TraceNotify(std::string name, std::vector<std::string>& trace) : name_(name), trace_(trace) {}
    void CommandPreComplate(CommandBase* c) override { Add("pre", c); }
    void CommandExecuteComplate(CommandBase* c) override { Add("exec", c); }
    void CommandUndoComplate(CommandBase* c) override { Add("undo", c); }
    void CommandRedoComplate(CommandBase* c) override { Add("redo", c); }

private:
    void Add(const char* what, CommandBase* c) {
        // An entry reads like "all pre test.a": observer, moment, command id. A command without an
        // id leaves a trailing space.
        trace_.push_back(name_ + " " + what + " " + vxtest::U8(c->GetCommandId()));
    }
    std::string name_;
    std::vector<std::string>& trace_;
};

// Writes fields, adds and removes nodes, then fails.
struct Messy : public ZjFrondEx::cmd::CommandBaseEx {
    Messy(IParallelNode* b, IParallelNode* i, IParallelNode* extra)
        : bill(b), item(i), extra(extra) {}
    void ExecuteCommand() override {
        item->SetFieldValue(L"含量", CObject(L"9"));
        item->SetFieldValue(L"新字段", CObject(1));
        // Putting extra at index 0 moves item to index 1, which is why the next line removes child
        // 1. By the throw a value has been changed, a field created, a node added and another
        // removed, so a rollback has one of each to take back.
        bill->InsertChild(0, extra);
        bill->RemoveChild(1);
        throw frond::Exception(L"消耗量含量丢失", nullptr);
    }
    IParallelNode* bill;
    IParallelNode* item;
    IParallelNode* extra;
};

}  // namespace

TEST(CommandManager, KeepsOwnsUndoesAndRedoesNewestFirst) {
    std::vector<std::string> trace;
    {
        // The inner scope destroys the manager before the traces are compared, so the closing "~a"
        // is already recorded.
        CommandManager mgr(nullptr, -1);
        mgr.Execute(new TraceCmd("a", trace), true, false);
        mgr.Execute(new TraceCmd("b", trace), true, false);
        EXPECT_EQ(mgr.GetCount(), 2);
        EXPECT_EQ(vxtest::U8(mgr.GetLastCommand()->GetCommandId()), "test.b");
        EXPECT_EQ(mgr.GetAt(5), nullptr);
        EXPECT_TRUE(mgr.UndoLast(true));
        EXPECT_TRUE(mgr.RedoLast(true));
        EXPECT_TRUE(mgr.UndoLast(true));
        // A new execution drops what could be redone.
        mgr.Execute(new TraceCmd("c", trace), true, false);
        // b was undone and waiting for redo when c ran. Running c destroys it, which is the "~b"
        // after "do c", and nothing is left to redo.
        EXPECT_FALSE(mgr.RedoLast(true));
        EXPECT_TRUE(mgr.UndoLast(false));  // destroyed, not kept for redo
        EXPECT_EQ(mgr.GetCount(), 1);
        // "~d" follows "do d" at once, while a, which is kept, lives until the manager goes.
        mgr.Execute(new TraceCmd("d", trace), false, false);  // not kept
    }
    std::vector<std::string> expected = {"do a", "do b",   "undo b", "redo b", "undo b", "do c",
                                         "~b",   "undo c", "~c",     "do d",   "~d",     "~a"};
    EXPECT_EQ(trace, expected);
}

TEST(CommandManager, UndoOnAnEmptyManagerAnswersFalse) {
    CommandManager mgr;
    EXPECT_FALSE(mgr.UndoLast(false));
    EXPECT_FALSE(mgr.RedoLast(true));
    EXPECT_EQ(mgr.GetLastCommand(), nullptr);
}

TEST(CommandManager, AThrowingCommandIsDestroyedAndTheExceptionPropagates) {
    std::vector<std::string> trace;
    CommandManager mgr;
    // The manager owns the command from the moment of the call, even when the run throws: there is
    // exactly one "~x", and the caller must not delete it again.
    EXPECT_THROW(mgr.Execute(new TraceCmd("x", trace, true), true, false), frond::Exception);
    EXPECT_EQ(mgr.GetCount(), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"do x", "~x"}));
}

TEST_F(CommandTest, TopLevelManagerTellsObserversInOrderAndFilters) {
    std::vector<std::string> trace;
    TraceNotify all("all", trace), only("only", trace);
    // Declared after the trace and the observers, so it is destroyed before them; it holds
    // pointers to both observers.
    host::HostCommandManager mgr;
    mgr.AttachNotify(&all);
    // With an id given, the observer hears of that command only: it has no entry for test.a, and
    // for test.b it comes after the one attached first.
    mgr.AttachNotify(&only, L"test.b");
    EXPECT_TRUE(mgr.Execute(new TraceCmd("a", trace)));
    EXPECT_TRUE(mgr.Execute(new TraceCmd("b", trace)));
    EXPECT_TRUE(mgr.UndoLast());
    EXPECT_TRUE(mgr.RedoLast());
    mgr.DetachNotify(&all);
    // Clearing destroys the newest command first and sends no notice: the observer still attached
    // adds no line between "~b" and "~a".
    mgr.Clear();
    std::vector<std::string> expected = {"all pre test.a",
                                         "do a",
                                         "all exec test.a",
                                         "all pre test.b",
                                         "only pre test.b",
                                         "do b",
                                         "all exec test.b",
                                         "only exec test.b",
                                         "undo b",
                                         "all undo test.b",
                                         "only undo test.b",
                                         "redo b",
                                         "all redo test.b",
                                         "only redo test.b",
                                         "~b",
                                         "~a"};
    EXPECT_EQ(trace, expected);
}

TEST_F(CommandTest, AnAbandonedCommandLeavesNothingBehind) {
    auto& p = Project();
    HostNode* bill = Add(p.itemRoot, 3, L"bill", {{L"数量", CObject(2.0)}});
    HostNode* item = Add(bill, 5, L"item", {{L"含量", CObject(L"1")}});
    std::string before = vxtest::SnapshotAll();

    std::vector<std::string> trace;
    TraceNotify observer("obs", trace);
    host::HostCommandManager mgr;
    mgr.AttachNotify(&observer);
    // The host's manager catches the exception, answers false and keeps the message for LastError,
    // where the plain CommandManager lets it through.
    EXPECT_FALSE(mgr.Execute(new Messy(bill, item, Model().NewNode(5, L"extra"))));
    EXPECT_EQ(mgr.LastError(), L"消耗量含量丢失");
    EXPECT_EQ(mgr.GetCount(), 0);
    // The snapshot alone would not show an item that is back in the list but still marked as
    // removed, hence the checks of its parent and detached state below.
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_EQ(item->GetParent(), bill);
    EXPECT_FALSE(item->IsDetached());
    EXPECT_EQ(trace, std::vector<std::string>{"obs pre "});  // no completion notice
}

TEST_F(CommandTest, ModifyCommandRestoresValuesAndRemovesCreatedFields) {
    HostNode* item = Add(Project().itemRoot, 5, L"item", {{L"含量", CObject(L"2")}});
    CSimpleArray<ModifyDataValue> records;
    // The first argument picks the kind to store: 3 keeps the text, so "3*2" is not worked out, 2
    // makes a double and 1 an integer. A value that is no number stays text even under 2, as
    // "100m" does.
    records.Add(ModifyDataValue(3, L"3*2", Key(8)));
    records.Add(ModifyDataValue(2, L"3.5", Key(6)));
    records.Add(ModifyDataValue(2, L"100m", Key(5)));
    records.Add(ModifyDataValue(1, L"1", Key(131)));
    std::string before = vxtest::Snapshot(item);
    host::HostCommandManager mgr;
    auto* cmd = new CModifyCmd(item, records);
    ASSERT_TRUE(mgr.Execute(cmd));
    EXPECT_EQ(Text(item, 8), "3*2");
    EXPECT_EQ(item->GetFieldValue(Key(6))->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(item->GetFieldValue(Key(5))->GetKind(), CObject::Kind::Text);
    EXPECT_EQ(item->GetFieldValue(Key(131))->GetKind(), CObject::Kind::Int);
    auto* modify = cmd->GetModify();
    ASSERT_EQ(modify->GetSize(), 4);
    EXPECT_EQ(vxtest::U8((*modify)[0].oldValue), "2");
    // The record shows an empty old value for a field that did not exist. Undo must still tell the
    // two apart and remove the field, which is why the test looks for a null pointer afterwards
    // and not for an empty text.
    EXPECT_EQ(vxtest::U8((*modify)[1].oldValue), "");
    EXPECT_EQ(cmd->GetDealNodeList()->GetAt(0), item);
    EXPECT_EQ(cmd->GetReviseType(), 2);
    EXPECT_FALSE(cmd->isUndo());

    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::Snapshot(item), before);
    EXPECT_EQ(item->GetFieldValue(Key(6)), nullptr);
    // cmd can still be read here because the undone command is kept for redo and not destroyed.
    EXPECT_TRUE(cmd->isUndo());
    ASSERT_TRUE(mgr.RedoLast());
    EXPECT_EQ(Text(item, 6), "3.5");

    // The journal lists what the redo changed.
    auto changes = mgr.LastJournal().FieldChanges();
    // One change for each record, in their order. Undo had removed the second field, so for the
    // redo it is new again and has no old value.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].key, L"含量");
    EXPECT_FALSE(changes[1].hadOld);
}

TEST_F(CommandTest, ModifyCommandWritesNothingWithoutTypedAccess) {
    // A plain node does not offer the typed access the command writes through. The command has to
    // end quietly, without an exception and without a field.
    HostNode* bare = Model().NewPlainNode(770, L"bare");
    CModifyCmd cmd(bare, ModifyDataValue(3, L"x", L"名称"));
    cmd.ExecuteCommand();
    EXPECT_EQ(bare->GetFieldValue(L"名称"), nullptr);
}

TEST_F(CommandTest, DeleteCommandFocusAndUndo) {
    HostNode* bill = Add(Project().itemRoot, 3, L"bill");
    HostNode* a = Add(bill, 5, L"a");
    HostNode* b = Add(bill, 5, L"b", {{L"含量", CObject(L"4")}});
    HostNode* c = Add(bill, 5, L"c");
    host::HostCommandManager mgr;
    auto* del = new CDeleteCmd(b);
    // The focus is known before the command runs: the next sibling, here c. It must stay the same
    // after the run, when b is no longer in the list to look beside.
    EXPECT_EQ(del->GetFocusNode(), c);
    ASSERT_TRUE(mgr.Execute(del));
    EXPECT_EQ(del->GetFocusNode(), c);
    EXPECT_EQ(bill->GetChildCount(), 2);
    // The removed node keeps answering its former parent, type and fields.
    EXPECT_EQ(b->GetParent(), bill);
    EXPECT_EQ(b->GetType(), 5);
    EXPECT_EQ(Text(b, 8), "4");
    EXPECT_TRUE(b->IsDetached());
    // The former parent still answers, so GetParent cannot tell whether a node is in the tree; its
    // index of -1 and IsDetached can.
    EXPECT_EQ(ZjFrondEx::commkit::CDataTree::IndexOf(b), -1);
    ASSERT_EQ(mgr.LastJournal().StructureChanges().size(), 1u);
    EXPECT_FALSE(mgr.LastJournal().StructureChanges()[0].added);
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(bill->GetChild(1), b);
    EXPECT_FALSE(b->IsDetached());

    // Never executed, as the choice of focus needs only the node's place in the tree. c is the
    // last child, so there is no next sibling to take.
    CDeleteCmd last(c);
    EXPECT_EQ(last.GetFocusNode(), b);  // previous sibling
    CDeleteCmd only(Add(Add(bill, 5, L"p"), 5, L"q"));
    EXPECT_EQ(host::NodeName(only.GetFocusNode()), L"p");  // the parent
    (void)a;
}

TEST_F(CommandTest, UnionCommandRunsInOrderUndoesInReverseAndReportsChildren) {
    std::vector<std::string> trace;
    TraceNotify observer("child", trace);
    CVxList<ZjFrondEx::cmd::CommandBaseEx*> list;
    list.Add(new TraceCmd("a", trace));
    list.Add(new TraceCmd("b", trace));
    {
        // The union owns its children and destroys them at the end of this scope, b before a,
        // which gives the last two entries of the trace.
        ZjFrondEx::cmd::CUnionCmd u(list, &observer);
        u.ExecuteCommand();
        u.ExecuteUndo();
        // Turns off the notices for the children only; their redo still runs, so "redo a" and
        // "redo b" stand in the trace without observer lines.
        u.SetChildCmdNotify(false);
        u.ExecuteRedo();
    }
    std::vector<std::string> expected = {"child pre test.a",
                                         "do a",
                                         "child exec test.a",
                                         "child pre test.b",
                                         "do b",
                                         "child exec test.b",
                                         "undo b",
                                         "child undo test.b",
                                         "undo a",
                                         "child undo test.a",
                                         "redo a",
                                         "redo b",
                                         "~b",
                                         "~a"};
    EXPECT_EQ(trace, expected);
}

TEST_F(CommandTest, RemoveChildCommandTakesTheFirstEntryAndPutsItBack) {
    auto& p = Project();
    HostNode* other = Add(p.schemeRoot, 515, L"other");
    HostNode* item = Add(p.itemRoot, 5, L"item");
    // Inserting a node that already has a parent lists it a second time without moving it.
    other->InsertChild(0, item);  // a reference entry: the item keeps its parent
    EXPECT_EQ(item->GetParent(), p.itemRoot);
    ZjFrondEx::cmd::CRemoveChildCmd cmd(item, other);
    cmd.ExecuteCommand();
    // Only the entry under other goes. The item was never other's child by parent, so it must not
    // be marked detached, and undo puts back the entry alone.
    EXPECT_EQ(other->GetChildCount(), 0);
    EXPECT_EQ(item->GetParent(), p.itemRoot);
    EXPECT_FALSE(item->IsDetached());
    cmd.ExecuteUndo();
    EXPECT_EQ(other->GetChild(0), item);
}

// The ids of a list, comma-separated.
static std::string Ids(const std::vector<HostNode*>& list) {
    std::string out;
    for (HostNode* n : list) out += (out.empty() ? "" : ",") + ToUtf8(n->Id());
    return out;
}

static std::string ChildIds(HostNode* parent) {
    std::vector<HostNode*> list;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        list.push_back(dynamic_cast<HostNode*>(parent->GetChild(i)));
    return Ids(list);
}

// One list changed many times in a run (emptied, filled again, changed in the middle), beside a
// node listed from elsewhere: a mark gives each list as it stood there, and a rollback gives back
// every list, parent and detached state as the journal found them.
TEST_F(CommandTest, JournalGivesEachListAtAMarkAndRollsEveryChangeBack) {
    HostNode* p = Add(Project().itemRoot, 3, L"P");
    HostNode* a = Add(p, 5, L"A");
    HostNode* b = Add(p, 5, L"B");
    HostNode* c = Add(p, 5, L"C");
    HostNode* g = Add(c, 6, L"G");
    HostNode* q = Add(Project().itemRoot, 3, L"Q");
    HostNode* r = Add(q, 5, L"R");
    const std::string before = vxtest::SnapshotAll();

    host::Journal journal;
    host::Journal::Mark opening{}, middle{};
    {
        // Recording is bound to this block. The tree is built and its snapshot taken before it,
        // and the rollback comes after it has closed.
        host::JournalScope scope(journal);
        opening = journal.Here();
        p->RemoveAllChildren(false);
        p->InsertChild(0, c);
        p->InsertChild(0, a);
        // An index past the end appends, so P's list is now A, C, R, the state the middle mark has
        // to give back.
        p->InsertChild(99, r);  // a reference entry: R stays Q's child
        middle = journal.Here();
        // Takes out C, and B goes into its place, giving A, B, R.
        p->RemoveChild(1);
        p->InsertChild(1, b);
        // Removing R from its parent detaches it even though P goes on listing it as a reference.
        q->RemoveChild(0);
        c->RemoveChild(0);  // G, below a node already out
        EXPECT_EQ(ChildIds(p), "A,B,R");
        EXPECT_TRUE(c->IsDetached());
        EXPECT_TRUE(r->IsDetached());
    }
    // A and B went out and came back; C, R and G, which were in the tree, are out of it now.
    std::vector<std::string> changes;
    // StructureChanges gives the net result and not each step: P's list alone was changed eight
    // times, yet only nodes whose place in the tree differs at the end appear.
    for (const host::StructureChange& change : journal.StructureChanges())
        changes.push_back(ToUtf8(change.node->Id()) + (change.added ? " in" : " out"));
    EXPECT_EQ(changes, (std::vector<std::string>{"C out", "R out", "G out"}));

    // Since the opening every record of the run; since the middle the last four. The first record
    // of each parent holds its list as it stood at the mark.
    struct Since {
        host::Journal::Mark mark;
        std::vector<std::string> lists;
    } cases[] = {
        {opening, {"P:A,B,C", "-", "-", "-", "-", "-", "-", "-", "Q:R", "C:G"}},
        {middle, {"P:A,C,R", "-", "Q:R", "C:G"}},
    };
    for (const Since& since : cases) {
        std::vector<host::StructureRecord> records;
        ASSERT_TRUE(journal.StructureSince(since.mark, records));
        std::vector<std::string> lists;
        // The list is stored just with the first change to a parent after the mark, and later
        // records of that parent leave it null. After the middle mark the removal of C holds A, C,
        // R, and the insertion of B holds none.
        for (const host::StructureRecord& record : records)
            lists.push_back(record.listBefore
                                ? ToUtf8(record.parent->Id()) + ":" + Ids(*record.listBefore)
                                : "-");
        EXPECT_EQ(lists, since.lists);
    }

    // Comes after the records have been read. Going back from the newest change to the oldest
    // returns G to C, R to Q and then P's list to A, B, C, together with each parent and detached
    // state.
    journal.Rollback();
    EXPECT_EQ(ChildIds(p), "A,B,C");
    EXPECT_EQ(ChildIds(q), "R");
    for (HostNode* n : {a, b, c}) {
        EXPECT_EQ(n->GetParent(), p);
        EXPECT_FALSE(n->IsDetached());
    }
    EXPECT_EQ(r->GetParent(), q);
    EXPECT_FALSE(r->IsDetached());
    EXPECT_EQ(ChildIds(c), "G");
    EXPECT_FALSE(g->IsDetached());
    // Compares the whole tree, so a change outside the nodes checked one by one above would show
    // as well.
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}
