// The observers' per-command repairs and their undoable writes: what undo gives back (value and
// kind, or absence), which repairs are kept, and that forgetting leaves what was repaired.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/command_repairs.h"
#include "notify/repair_writes.h"
#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "tests/fixture.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::data::CObject;

// A command the repairs are kept for; it does nothing itself.
class CNoOpCmd : public CommandBase {
public:
    void ExecuteCommand() override {}
};

// A field as "value#kind" ("3#d", "2#i", "x#t"), "-" when the node has none.
std::string Field(IParallelNode* node, const CStringW& key) {
    // A null pointer means the node has no such field, which must read differently from an empty
    // text: undo has to remove a field it created, not blank it.
    CObject* v = node->GetFieldValue(key);
    if (!v) return "-";
    const char* kind = v->GetKind() == CObject::Kind::Double ? "#d"
                       : v->GetKind() == CObject::Kind::Int  ? "#i"
                                                             : "#t";
    return vxtest::U8(v->ToString()) + kind;
}

class CommandRepairsTest : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::HostProject& p = Project();
        // 备注 is left out on purpose: it is the field whose absence undo has to give back. The
        // other two start as a double and an integer, so a change of kind shows even when the
        // digits agree.
        bill = Add(p.itemRoot, 3, L"B", {{L"数量", CObject(2.5)}, {L"编码", CObject(7)}});
    }
    std::vector<std::string> Fields() {
        return {Field(bill, L"数量"), Field(bill, L"编码"), Field(bill, L"备注")};
    }

    HostNode* bill = nullptr;
    vxpw::CommandRepairs repairs;
    CNoOpCmd first, second;
};

TEST_F(CommandRepairsTest, UndoGivesBackEachFieldExactlyNewestFirstAndRedoWritesAgain) {
    const std::vector<std::string> before = Fields();
    repairs.Run(&first, new vxpw::CFieldValueCmd(bill, L"数量", CObject(L"abc")));
    repairs.Run(&first, new vxpw::CFieldValueCmd(bill, L"编码", CObject(1.5)));
    repairs.Run(&first, new vxpw::CFieldValueCmd(bill, L"备注", CObject(4)));
    // The second write to 数量 makes the order of undo visible. Newest first goes 9, "abc", 2.5;
    // oldest first would end on "abc".
    repairs.Run(&first, new vxpw::CFieldValueCmd(bill, L"数量", CObject(9)));
    const std::vector<std::string> after{"9#i", "1.5#d", "4#i"};
    EXPECT_EQ(Fields(), after);

    repairs.UndoAll(&first);
    EXPECT_EQ(Fields(), before) << "the amount first written as a text comes back a double";
    repairs.RedoAll(&first);
    EXPECT_EQ(Fields(), after);
    // A second undo shows that redo leaves the repairs undoable and did not take its own starting
    // values for the old ones.
    repairs.UndoAll(&first);
    EXPECT_EQ(Fields(), before);
}

TEST_F(CommandRepairsTest, RepairsAreKeptPerCommandAndForgettingLeavesThemDone) {
    repairs.Run(&first, new vxpw::CFieldValueCmd(bill, L"数量", CObject(1.0)));
    repairs.Run(&second, new vxpw::CFieldValueCmd(bill, L"备注", CObject(L"x")));
    EXPECT_EQ(repairs.TEST_Count(), 2);

    repairs.UndoAll(&second);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"1#d", "7#i", "-"}));
    repairs.RedoAll(&second);
    repairs.Forget(&first);
    EXPECT_EQ(repairs.Kept(&first), nullptr);
    // Nothing is kept for this command any more, so the call has to pass without effect.
    repairs.UndoAll(&first);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"1#d", "7#i", "x#t"}))
        << "a forgotten repair is neither undone nor lost";
}

TEST_F(CommandRepairsTest, SettleKeepsOnlyRepairsOfCommandsTheHostKeeps) {
    struct Case {
        const char* name;
        bool repair;
        bool allowUndo;
        bool kept;
    } cases[] = {
        {"repaired, kept for undo", true, true, true},
        {"nothing repaired", false, true, false},
        {"command not kept for undo", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNoOpCmd cmd;
        cmd.SetAllowUndo(c.allowUndo);
        // Called in every row, so that in "nothing repaired" Settle meets a command whose manager
        // was asked for but holds no repair.
        repairs.ManagerFor(&cmd);
        if (c.repair) repairs.Run(&cmd, new vxpw::CFieldValueCmd(bill, L"备注", CObject(1)));
        repairs.Settle(&cmd);
        EXPECT_EQ(repairs.Kept(&cmd) != nullptr, c.kept);
        // cmd dies at the end of the row, and the next row's may get the same address. Forgetting
        // it here keeps an old entry from being found under the new command.
        repairs.Forget(&cmd);
    }
}

TEST_F(CommandRepairsTest, HostWriteGivesBackItsKeptFields) {
    // The write is an arbitrary function, so the command cannot tell what it touches; the listed
    // keys name the fields to be kept beforehand and given back. 数量 exists and 备注 does not, which
    // covers both ways of giving back.
    repairs.Run(&first, new vxpw::CHostWriteCmd(bill, {L"数量", L"备注"}, [this] {
        bill->SetFieldValue(L"数量", CObject(L"host"));
        bill->SetFieldValue(L"备注", CObject(L"host"));
    }));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"host#t", "7#i", "host#t"}));
    repairs.UndoAll(&first);
    EXPECT_EQ(Field(bill, L"数量"), "2.5#d") << "given back with its kind";
    EXPECT_FALSE(host::HasField(bill, L"备注")) << "a field the write created goes again";
    repairs.RedoAll(&first);
    EXPECT_EQ(Field(bill, L"备注"), "host#t");
}

TEST_F(CommandRepairsTest, BatchValuesComeBackWithTheirKindOrGoAgain) {
    host::PcModel& batch = host::MakeBatchModel(Project());
    host::ValueTable* table = batch.Enrol(bill);
    // S1 starts with an integer and S2 with no value at all, so undo must restore a kind in one
    // row and an absence in the other.
    table->Put(L"S1", L"数量", CObject(3));
    auto amount = [&](const wchar_t* id) {
        CObject* v = table->GetValue(id, L"数量");
        return v ? vxtest::U8(v->ToString()) + (v->GetKind() == CObject::Kind::Int ? "#i" : "#d")
                 : std::string("-");
    };
    // S1 appears twice in one command: 5 is written, then 8. Undo has to come back to 3, so the
    // entries are given back in reverse or the first old value wins; restoring in writing order
    // would leave 5.
    repairs.Run(&first, new vxpw::CBatchValuesCmd([table] { return table; },
                                                  {{L"S1", L"数量", CObject(5.0)},
                                                   {L"S2", L"数量", CObject(6.0)},
                                                   {L"S1", L"数量", CObject(8.0)}}));
    // A second command on S2 overwrites the 6 of the first. Undoing the two must pass through 6
    // and then remove the value, ending on "-".
    repairs.Run(&first, new vxpw::CBatchValuesCmd(table, L"S2", L"数量", CObject(1.0)));
    EXPECT_EQ(amount(L"S1") + " " + amount(L"S2"), "8#d 1#d");

    repairs.UndoAll(&first);
    EXPECT_EQ(amount(L"S1") + " " + amount(L"S2"), "3#i -");
    repairs.RedoAll(&first);
    EXPECT_EQ(amount(L"S1") + " " + amount(L"S2"), "8#d 1#d");
    repairs.UndoAll(&first);
    EXPECT_EQ(amount(L"S1") + " " + amount(L"S2"), "3#i -");
}

}  // namespace
