// The add project item notify with the host's project-item commands and item paths.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "domain/prj_param_toolkit.h"
#include "frame/object_creator.h"
#include "notify/CPwAddProjectItemCmdNotify.h"
#include "standin/field_reads.h"
#include "standin/host_commands.h"
#include "standin/project_item_commands.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::CAddProjectItemCmd;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// UTF-8, because it is compared with what Text returns, a narrow string.
constexpr const char* kStation = "配电、开关站";

CObject Name(const wchar_t* name) {
    return CObject(name);
}

// P1.items ─ A(2, 配电工程, flagged) ─ G(2, 拆除工程) ─ P(2, 站房)
class ProjectItemNotifyTest : public vxtest::HostTest {
public:
    // Public, like the members below, since the case table's lambdas reach them through a
    // ProjectItemNotifyTest reference, which protected access would refuse from the derived test
    // class.
    void SetUp() override {
        HostTest::SetUp();
        host::HostProject& p = Project();
        a = Add(p.itemRoot, 2, L"A", {{L"名称", Name(L"配电工程")}, {L"项目标志", CObject(1)}});
        g = Add(a, 2, L"G", {{L"名称", Name(L"拆除工程")}});
        parent = Add(g, 2, L"P", {{L"名称", Name(L"站房")}});
        Attach(L"P1");
    }
    // The manager goes before the observer attached to it. Both pointers are null afterwards, so
    // the resets do nothing when gtest calls this again after a test that called it itself.
    void TearDown() override {
        manager.reset();
        observer.reset();
        HostTest::TearDown();
    }
    // Starts over with a new manager, so commands run before the call can no longer be undone
    // through it. The project id may be null or name no project.
    void Attach(const wchar_t* projectId) {
        manager = std::make_unique<host::HostCommandManager>();
        vxtest::AttachObserver<CPwAddProjectItemCmdNotify>(
            observer, L"solvane.ui.PwAddProjectItemCmdNotify", *manager, projectId);
    }
    // Adds a project item named name under the parent; answers its line type ("-": none).
    std::string AddItem(IParallelNode* under, const wchar_t* name) {
        // The raw pointer is still read after Execute, so the manager has to keep the command, as
        // it must for undo. A failed execution is only an EXPECT here, because ASSERT cannot be
        // used in a function that returns a value.
        auto* command = new CAddProjectItemCmd(under, -1, {{L"名称", Name(name)}});
        EXPECT_TRUE(manager->Execute(command));
        IParallelNode* item = command->GetFocusNode();
        // Asking for the field first tells an item without a line type from one whose line type is
        // empty text.
        return host::HasField(item, Key(78)) ? Text(item, 78) : "-";
    }

    std::unique_ptr<host::HostCommandManager> manager;
    std::unique_ptr<sof::framework::IObject> observer;
    HostNode *a, *g, *parent;
};

// From the new item the way up is P, G, A: the flag sits three levels up, and 拆除工程 comes into the
// path through G.
TEST_F(ProjectItemNotifyTest, ItemUnderAFlaggedDemolitionItemGetsTheStationLineType) {
    EXPECT_EQ(AddItem(parent, L"新项"), kStation);
    // The path was asked for with a single node.
    EXPECT_EQ(Model().LastCall(L"GetItemFullPath")->nodes.size(), 1u);
}

TEST_F(ProjectItemNotifyTest, TheRuleNeedsTheDemolitionPathAndTheFlagThreeLevelsUp) {
    struct Case {
        const char* name;
        std::function<void(ProjectItemNotifyTest&)> change;
        const char* under;  // the new item's parent
        const wchar_t* itemName;
        const char* want;
    } cases[] = {
        {"flag off", [](auto& t) { t.a->SetFieldValue(L"项目标志", CObject(0)); }, "P", L"新项",
         "-"},
        {"no demolition in the path",
         [](auto& t) { t.g->SetFieldValue(L"名称", Name(L"改造工程")); }, "P", L"新项", "-"},
        {"demolition in the item's own name",
         [](auto& t) { t.g->SetFieldValue(L"名称", Name(L"改造工程")); }, "P", L"拆除工程二",
         kStation},
        {"directly under the demolition item: the flag is one level too high", [](auto&) {}, "G",
         L"新项", "-"},
        {"parent is not a project item", [](auto&) {}, "P1.items", L"拆除工程", "-"},
        {"great-grandparent not a project item", [](auto& t) { t.a->SetType(515); }, "P", L"新项",
         "-"},
        {"grandparent of any type", [](auto& t) { t.g->SetType(3); }, "P", L"新项", kStation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters the tree, so it is built anew and a, g and parent point to the new
        // nodes. That is why the changes take the fixture and the parent is looked up by its id.
        SetUp();
        c.change(*this);
        EXPECT_EQ(AddItem(Node(FromUtf8(c.under)), c.itemName), c.want);
        TearDown();
    }
}

TEST_F(ProjectItemNotifyTest, NothingWithoutAProjectOrForOtherCommands) {
    // The cast gives both list elements one type; a bare nullptr beside a string literal would not
    // compile here.
    for (const wchar_t* id : {static_cast<const wchar_t*>(nullptr), L"P9"}) {
        Attach(id);
        EXPECT_EQ(AddItem(parent, L"新项"), "-");
    }
    Attach(L"P1");
    // Another command on a new project item of the same place.
    HostNode* item = Add(parent, 2, L"N", {{L"名称", Name(L"新项")}});
    // N is put into the tree without a command, at a place that meets the path and flag
    // conditions, so only the kind of command keeps the line type away.
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(3, L"新项二", L"名称"));
    ASSERT_TRUE(manager->Execute(new host::CModifyProjectItemCmd(item, records)));
    ASSERT_TRUE(manager->Execute(new host::CAddSelfDefineWastageCmd(parent, 3, {})));
    EXPECT_FALSE(host::HasField(item, Key(78)));
}

TEST_F(ProjectItemNotifyTest, TheLineTypeIsWrittenOverAnyValue) {
    // The item brings its own line type among the command's fields; the notify runs after those
    // are set and replaces it.
    auto* command = new CAddProjectItemCmd(
        parent, -1, {{L"名称", Name(L"新项")}, {Key(78), CObject(L"架空线路")}});
    ASSERT_TRUE(manager->Execute(command));
    EXPECT_EQ(Text(command->GetFocusNode(), 78), kStation);
}

TEST_F(ProjectItemNotifyTest, UndoAndRedoOfTheAddAreExact) {
    std::string before = vxtest::SnapshotAll();
    EXPECT_EQ(AddItem(parent, L"新项"), kStation);
    std::string after = vxtest::SnapshotAll();
    // One undo must take back both the added item and the line type written by the notify.
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

TEST_F(ProjectItemNotifyTest, AddProjectItemPlacesTheItemAndRefusesOtherParents) {
    struct Case {
        int index;
        const char* order;
    } cases[] = {{0, "N,P"}, {1, "P,N"}, {-1, "P,N"}, {7, "P,N"}};
    // G already holds P. Index 0 puts N before it and 1 after it; -1 and 7, outside the range,
    // append.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(manager->Execute(new CAddProjectItemCmd(g, c.index, {}, L"N")));
        std::string order;
        for (int i = 0; i < g->GetChildCount(); ++i)
            order += (i ? "," : "") + vxtest::U8(dynamic_cast<HostNode*>(g->GetChild(i))->Id());
        EXPECT_EQ(order, c.order);
        auto* event = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(manager->GetLastCommand());
        ASSERT_NE(event->GetDealNodeList(), nullptr);
        EXPECT_EQ(event->GetDealNodeList()->GetAt(0), Node(L"N"));
        // Undo, redo, undo also tries the second insertion and leaves P alone under G for the next
        // case.
        ASSERT_TRUE(manager->UndoLast());
        ASSERT_TRUE(manager->RedoLast());
        ASSERT_TRUE(manager->UndoLast());
    }
    HostNode* bill = Add(parent, 3, L"B");
    std::string before = vxtest::SnapshotAll();
    // A bill and no parent at all are both refused, with the same error and an unchanged tree.
    for (IParallelNode* under :
         {static_cast<IParallelNode*>(bill), static_cast<IParallelNode*>(nullptr)}) {
        EXPECT_FALSE(manager->Execute(new CAddProjectItemCmd(under, -1, {})));
        EXPECT_EQ(manager->LastError(), L"项目划分只能新增在工程或项目划分下");
    }
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(ProjectItemNotifyTest, ModifyProjectItemIsTheModifyCommandUnderItsOwnId) {
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(3, L"拆除工程二", L"名称"));
    // The amount is handed over as the text "3" but must end up stored as a Double.
    records.Add(ModifyDataValue(2, L"3", L"数量"));
    std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(manager->Execute(new host::CModifyProjectItemCmd(g, records)));
    frond::commkit::CommandBase* command = manager->GetLastCommand();
    EXPECT_EQ(command->GetCommandId(), L"comp.cmd.modifyprojectitem");
    EXPECT_EQ(command->GetFocusNode(), g);
    EXPECT_EQ(Text(g, L"名称"), "拆除工程二");
    EXPECT_EQ(g->GetFieldValue(L"数量")->GetKind(), CObject::Kind::Double);
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(ProjectItemNotifyTest, FullPathRunsFromTheTopProjectItem) {
    // The bill is the parent's only child, so removing index 0 further down takes out this node.
    // Its path starts at A, without the item root, and ends with its own name.
    HostNode* bill = Add(parent, 3, L"B", {{L"名称", Name(L"清单")}});
    // With no project item above it, the path is just its own name.
    HostNode* loose = Add(Project().itemRoot, 3, L"L", {{L"名称", Name(L"散项")}});
    EXPECT_EQ(CPrjParamToolkit::GetItemFullPath(bill), L"配电工程/拆除工程/站房/清单");
    EXPECT_EQ(CPrjParamToolkit::GetItemFullPath(a), L"配电工程");
    EXPECT_EQ(CPrjParamToolkit::GetItemFullPath(loose), L"散项");
    EXPECT_EQ(CPrjParamToolkit::GetItemFullPath(nullptr), L"");
    // A node taken out of the tree keeps the path of its former place.
    parent->RemoveChild(0);
    EXPECT_EQ(CPrjParamToolkit::GetItemFullPath(bill), L"配电工程/拆除工程/站房/清单");
}

}  // namespace
