// The host pieces of pasting into a batch project: the enrolment of pasted bills in the batch
// model, the commands made by id with the quantity-item modify command, and the project list's
// selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/new_cmd_by_id.h"
#include "domain/quantity_item_modify_event.h"
#include "domain/update_editor_toolkit.h"
#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "standin/project_list.h"
#include "tests/paste_fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// P1, a batch project with the sub-projects S1 and S2: I1(2) ─ B1(3) ─ W1(5). No observer.
class BatchPasteHostTest : public vxtest::PasteTest {
protected:
    void SetUp() override {
        PasteTest::SetUp();
        // Without the fixture's observer nothing reacts to a paste, so what the tests see comes
        // from the host's own commands.
        manager->DetachNotify(notify);
        host::HostProject& p = Project();
        item = Add(p.itemRoot, 2, L"I1");
        bill = Add(item, 3, L"B1", {{L"数量", CObject(4.0)}});
        Add(bill, 5, L"W1");
        model = &host::MakeBatchModel(p);
        // Each sub-project is inserted behind the ones already there, which keeps the order S1,
        // S2. Their nodes are named SPS1 and SPS2.
        for (const wchar_t* sub : {L"S1", L"S2"})
            p.batchRoot->InsertChild(p.batchRoot->GetChildCount(),
                                     Model().NewSubProject(sub, std::wstring(L"SP") + sub));
    }
    // Asks the model directly instead of going through the service. Null means that the node is
    // not enrolled at the moment.
    model::pc::IValueTable* Table(IParallelNode* node) { return model->GetValueTable(node); }
    // Reads the journal of the latest run alone, so after an undo it lists what the undo did and
    // not what the paste had done before.
    std::vector<std::string> External() {
        std::vector<std::string> out;
        for (const std::wstring& text : manager->LastJournal().ExternalChanges())
            out.push_back(U8(text));
        return out;
    }

    HostNode* item = nullptr;
    HostNode* bill = nullptr;
    host::PcModel* model = nullptr;
};

// Answers every command it hears by abandoning it.
class AbandoningNotify : public frond::commkit::CommandCompleteNotify {
public:
    // This is called when a command has finished its work, so the throw makes the manager take
    // back a complete paste and not one that stopped halfway.
    void CommandExecuteComplate(frond::commkit::CommandBase*) override {
        throw frond::Exception(L"放弃", nullptr);
    }
};

}  // namespace

TEST_F(BatchPasteHostTest, PastedBillsAreEnrolledAndTheUndoWithdrawsThemKeepingTheirValues) {
    std::string before = vxtest::SnapshotAll();
    Copy({item});
    auto* paste = Paste(Project().itemRoot);
    ASSERT_NE(paste, nullptr);
    // A copy gets the id of its source with ~ and a number, so the first copy of B1 is B1~1.
    HostNode* pastedBill = Node(L"B1~1");
    ASSERT_NE(pastedBill, nullptr);
    model::pc::IValueTable* table = Table(pastedBill);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetValue(L"S1", L"数量"), nullptr);  // empty: the source's values stay
    // Of the three copied nodes just the bill gets a table. The item above it and the wastage
    // below it do not, and the journal accordingly has a single entry.
    EXPECT_EQ(Table(Node(L"W1~1")), nullptr);
    EXPECT_EQ(Table(Node(L"I1~1")), nullptr);
    EXPECT_EQ(External(), std::vector<std::string>{"B1~1 enrolled in the batch model"});
    // Written straight into the table, outside any command, so no undo step covers it. It can come
    // back later only if the table itself is kept while the bill is withdrawn.
    table->SetValue(L"S1", L"数量", CObject(2.5));
    std::string after = vxtest::SnapshotAll();

    ASSERT_TRUE(manager->UndoLast());
    // The pasted node is out of the tree after the undo, yet its object still lives and may be
    // asked about.
    EXPECT_EQ(Table(pastedBill), nullptr);
    EXPECT_EQ(External(), std::vector<std::string>{"B1~1 withdrawn from the batch model"});
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(manager->RedoLast());
    // The same table object returns, not a new one, and brings the 2.5 with it. That is why the
    // snapshot equals the one taken after the write.
    EXPECT_EQ(Table(pastedBill), table);
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

TEST_F(BatchPasteHostTest, OnlyBatchProjectsEnrolAndACoverPasteEnrolsTheBillsItMakes) {
    HostNode* other = Add(Project(L"P2").itemRoot, 2, L"J1");
    Copy({item});
    ASSERT_NE(Paste(other), nullptr);
    // Pasting into a project without a batch model must not create one. The paste succeeds and
    // leaves no external change.
    EXPECT_EQ(host::FindBatchModel(L"P2"), nullptr);
    EXPECT_TRUE(manager->LastJournal().ExternalChanges().empty());

    HostNode* target = Add(Project().itemRoot, 2, L"I2");
    std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(Cover({target}));
    // The number is 2 because the paste into P2 has already used B1~1: copies are numbered across
    // projects.
    HostNode* made = Node(L"B1~2");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(Table(made), nullptr);
    // The target is an item, type 2, and gets no table. The enrolled bill is the one made below
    // it.
    EXPECT_EQ(Table(target), nullptr);
    // The snapshot was taken after the first paste, so a single undo, that of the cover paste, has
    // to reach it.
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Table(made), nullptr);
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_NE(Table(made), nullptr);
}

TEST_F(BatchPasteHostTest, AnAbandonedPasteLeavesNoBillEnrolled) {
    AbandoningNotify abandoning;
    manager->AttachNotify(&abandoning);
    std::string before = vxtest::SnapshotAll();
    Copy({bill});
    EXPECT_EQ(Paste(item), nullptr);
    EXPECT_EQ(U8(manager->LastError()), "放弃");
    // The rolled-back copy can still be found by its id, which lets the test ask for its table
    // although it is no longer in the tree.
    HostNode* made = Node(L"B1~1");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Table(made), nullptr);
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    // The observer is a local of this test while the manager belongs to the fixture and outlives
    // it, so it has to be detached before it is destroyed.
    manager->DetachNotify(&abandoning);
}

TEST_F(BatchPasteHostTest, CommandsByIdAreMadeOnlyForTheQuantityItemModifyIdWithAnEvent) {
    CSimpleArray<ModifyDataValue> records;
    pw::cmd::CQuantityItemModifyEventLayout event(bill, &records);
    struct Case {
        const wchar_t* id;
        ZjFrondEx::cmd::ICommandEvent* event;
        bool made;
    };
    // The id must match exactly, upper and lower case included, and an event must be given. A null
    // id is answered with null.
    const Case cases[] = {{L"pw.cmd.CQuantityItemModifyCmd", &event, true},
                          {L"pw.cmd.CQuantityItemModifyCmd", nullptr, false},
                          {L"pw.cmd.cquantityitemmodifycmd", &event, false},
                          {L"", &event, false},
                          {nullptr, &event, false}};
    for (const Case& c : cases) {
        frond::commkit::CommandBase* command = common::cmd::GetNewCmdById(c.id, c.event);
        // A wide string must not be built from a null pointer, so the failure message swaps in a
        // readable text.
        EXPECT_EQ(command != nullptr, c.made) << U8(std::wstring(c.id ? c.id : L"(null)"));
        if (command) {
            EXPECT_EQ(U8(command->GetCommandId()), "pw.cmd.CQuantityItemModifyCmd");
        }
    }
}

TEST_F(BatchPasteHostTest, QuantityItemModifyWritesTheRecordsOfItsEventByKindAndUndoesExactly) {
    // Gives the field a text first, so that the empty record has something to overwrite and the
    // undo something to bring back.
    bill->SetFieldValue(L"多算式", CObject(L"2=2"));
    std::string before = vxtest::Snapshot(bill);
    frond::commkit::CommandBase* command = nullptr;
    {
        // The record and its records are gone by the time the command runs.
        auto records = std::make_unique<CSimpleArray<ModifyDataValue>>();
        // The first argument picks the kind that is written: 3 stores the text as it is, an empty
        // one included, and 2 turns the text 5 into the double 5.
        records->Add(ModifyDataValue(3, L"", L"含量"));
        records->Add(ModifyDataValue(3, L"", L"多算式"));
        records->Add(ModifyDataValue(2, L"5", L"数量"));
        pw::cmd::CQuantityItemModifyEventLayout event(bill, records.get());
        command = common::cmd::GetNewCmdById(L"pw.cmd.CQuantityItemModifyCmd", &event);
    }
    ASSERT_NE(command, nullptr);
    // The event and its records are already destroyed here, so the command has to work from its
    // own copies taken when it was made.
    command->ExecuteCommand();
    EXPECT_EQ(bill->GetFieldValue(L"含量")->GetKind(), CObject::Kind::Text);
    EXPECT_EQ(Text(bill, L"含量"), "");
    EXPECT_EQ(Text(bill, L"多算式"), "");
    EXPECT_EQ(bill->GetFieldValue(L"数量")->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(Text(bill, L"数量"), "5");
    const host::Call* call = Model().LastCall(L"CQuantityItemModifyCmd");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args.size(), 6u);
    EXPECT_EQ(call->nodes, std::vector<IParallelNode*>{bill});
    command->ExecuteUndo();
    EXPECT_EQ(vxtest::Snapshot(bill), before);
}

// An event of another class still yields a command, since making one asks for the id and a
// non-null event. Executing it finds no records and changes nothing.
TEST_F(BatchPasteHostTest, QuantityItemModifyWritesNothingForAnotherEvent) {
    ZjFrondEx::cmd::ICommandEvent other;
    std::string before = vxtest::SnapshotAll();
    frond::commkit::CommandBase* command =
        common::cmd::GetNewCmdById(L"pw.cmd.CQuantityItemModifyCmd", &other);
    ASSERT_NE(command, nullptr);
    command->ExecuteCommand();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(BatchPasteHostTest, ProjectListSelectionIsTheFixturesAndStartsEmpty) {
    EXPECT_EQ(CUpdateEditorToolkit::GetPrjListSelcetedNode(), nullptr);
    host::ProjectList::Get().Select(Node(L"SPS1"));
    EXPECT_EQ(CUpdateEditorToolkit::GetPrjListSelcetedNode(), Node(L"SPS1"));
    // The first query, which gave null, is counted too.
    EXPECT_EQ(Calls(L"GetPrjListSelcetedNode"), 2);
    // The selection belongs to the state that a reset clears, so one test cannot leak it into the
    // next.
    host::HostModel::Reset();
    EXPECT_EQ(CUpdateEditorToolkit::GetPrjListSelcetedNode(), nullptr);
}
