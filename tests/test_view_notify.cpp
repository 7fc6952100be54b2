// The observer frame, the consumption-item view notify and the workbench it refreshes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "solvane/workbench.h"
#include "domain/editor_parts.h"
#include "standin/workbench.h"
#include "notify/CPwReCalcJsBillCostCmdNotify.h"
#include "notify/CPwUpdateWastViewNotify.h"
#include "notify/NotifyFrame.h"
#include "tests/fixture.h"
#include "standin/model.h"

namespace {

using frond::commkit::CommandBase;
using host::ViewEvent;
using ZjFrondEx::cmd::CModifyCmd;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::cmd::NotifyParam;
using ZjFrondEx::data::CObject;

// The frame as a framed observer sees it: counts the events that pass the guard.
class ProbeNotify : public vxpw::CPwCmdNotifyBase {
public:
    // Counts an event after the base class guard has let it through, so the counter shows whether
    // a project id was set at that moment. The command itself is not looked at.
    void CommandExecuteComplate(CommandBase*) override {
        if (NoProject()) return;
        ++handled;
    }
    void OnProjectIdSet() override { ++idSets; }
    int handled = 0;
    int idSets = 0;
};

// Asks for a parameter with a known text already in place. If the observer does not know the name
// the text comes back untouched, which tells "not answered" apart from "answered with an empty
// value".
std::wstring Param(ZjFrondEx::cmd::ICommandNotifyParam& observer, const wchar_t* name,
                   const wchar_t* start = L"unchanged") {
    NotifyParam p{name, start};
    observer.GetNotifyParam(p);
    return p.value.str();
}

}  // namespace

TEST(ObserverFrame, StoresAndAnswersOnlyTheProjectId) {
    ProbeNotify probe;
    EXPECT_EQ(Param(probe, L"工程ID"), L"");
    probe.SetNotifyParam({L"工程名称", L"P1"});
    EXPECT_EQ(Param(probe, L"工程ID"), L"");
    // A parameter with another name is neither stored nor reported to the OnProjectIdSet hook.
    EXPECT_EQ(probe.idSets, 0);
    probe.SetNotifyParam({L"工程ID", L"P1"});
    EXPECT_EQ(Param(probe, L"工程ID"), L"P1");
    EXPECT_EQ(Param(probe, L"工程名称"), L"unchanged");
    // Names are compared by exact case, so a lower-case "id" counts as unknown.
    EXPECT_EQ(Param(probe, L"工程id"), L"unchanged");
    probe.SetNotifyParam({L"工程ID", L"P2"});
    EXPECT_EQ(probe.GetProjectId(), L"P2");
    EXPECT_EQ(probe.idSets, 2);
}

TEST(ObserverFrame, GuardStopsEventsWhileTheIdIsEmpty) {
    ProbeNotify probe;
    // The command has no node and is not executed; it serves as the argument of the event.
    CModifyCmd command(nullptr, ModifyDataValue(3, L"x", L"名称"));
    probe.CommandExecuteComplate(&command);
    EXPECT_EQ(probe.handled, 0);
    probe.SetNotifyParam({L"工程ID", L"P1"});
    probe.CommandExecuteComplate(&command);
    EXPECT_EQ(probe.handled, 1);
    // Setting an empty id closes the guard again, so the third event leaves the count at 1.
    probe.SetNotifyParam({L"工程ID", L""});
    probe.CommandExecuteComplate(&command);
    EXPECT_EQ(probe.handled, 1);
}

TEST(ObserverFrame, FramedObserversAreMadeByKeyWithTheSharedParts) {
    std::unique_ptr<sof::framework::IObject> object(
        createObject(L"solvane.ui.PwReCalcJsBillCostCmdNotify"));
    ASSERT_NE(object, nullptr);
    // The factory hands back the common base, and the two observer interfaces are reached by
    // dynamic_cast. Both pointers borrow from object and must not be deleted.
    auto* notify = dynamic_cast<ZjFrondEx::cmd::ICommandCompleteNotifyEx*>(object.get());
    auto* param = dynamic_cast<ZjFrondEx::cmd::ICommandNotifyParam*>(object.get());
    ASSERT_NE(notify, nullptr);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(Param(*param, L"工程ID"), L"");
    param->SetNotifyParam({L"工程ID", L"P7"});
    EXPECT_EQ(Param(*param, L"工程ID"), L"P7");
}

namespace {

// A workbench whose active editor is a multi-part editor showing the consumption-item part, and
// the library-wide view notify attached to the top-level manager with that part's view as target.
class ViewNotifyTest : public vxtest::HostTest {
public:
    void SetUp() override {
        HostTest::SetUp();
        manager = std::make_unique<host::HostCommandManager>();
        host::HostProject& p = Project();
        bill = Add(p.itemRoot, 3, L"B1");
        item = Add(bill, 5, L"W1", {{L"数量", CObject(1.0)}});
        editor = host::Workbench::Get().Page()->OpenMultiPartEditor(L"P1");
        // The order of these calls fixes the part indexes that ShowPart uses later: the
        // consumption-item part is 0 and the quantity part 1. The first one is the part shown when
        // a test begins.
        view = editor->AddWastPart();
        view->SetRoot(bill);
        quantityView = editor->AddQuantityPart();
        // The instance is shared through a static pointer, so it outlives a single test unless
        // TearDown releases it.
        proxy = CUpdateWastPartNotifyInstance::GetInstance();
        ASSERT_NE(proxy, nullptr);
        proxy->SetTarget(view->AsTarget());
        manager->AttachNotify(proxy);
    }
    void TearDown() override {
        // The manager goes first because the shared notify is attached to it; releasing the
        // instance earlier would leave the manager with a dangling observer. The kept page and
        // window are let go before the base class clears the host.
        manager.reset();
        keptPage.reset();
        keptWindow.reset();
        CUpdateWastPartNotifyInstance::ReleaseInstance();
        HostTest::TearDown();
    }

    // Runs, undoes and redoes one change of the item.
    void RunUndoRedo() {
        // One call produces three events: execute, undo and redo. A failed ASSERT here leaves just
        // this helper, not the test that called it.
        ASSERT_TRUE(manager->Execute(new CModifyCmd(item, ModifyDataValue(2, L"2", L"数量"))));
        ASSERT_TRUE(manager->UndoLast());
        ASSERT_TRUE(manager->RedoLast());
    }

    std::unique_ptr<host::HostCommandManager> manager;
    host::HostNode* bill = nullptr;
    host::HostNode* item = nullptr;
    host::MultiPartEditor* editor = nullptr;
    host::WastPartView* view = nullptr;
    host::StandInView* quantityView = nullptr;
    ICommandNotifyProxy* proxy = nullptr;
    frond::share_ptr<rcp::Interface::IWorkbenchPage> keptPage;
    frond::share_ptr<rcp::Interface::IWorkbenchWindow> keptWindow;
};

// Reduces the recorded events to their kinds, so that a test can compare the whole sequence at
// once.
std::vector<ViewEvent::Kind> Kinds(const host::WastPartView& v) {
    std::vector<ViewEvent::Kind> out;
    for (const ViewEvent& e : v.Events()) out.push_back(e.kind);
    return out;
}

}  // namespace

TEST_F(ViewNotifyTest, ForwardsEachEventToTheViewObserverAndRefreshesTheEditor) {
    ASSERT_TRUE(manager->Execute(new CModifyCmd(item, ModifyDataValue(2, L"2", L"数量"))));
    // Fetched while the command is the last one executed; undo and redo must then report this same
    // object and not a copy.
    CommandBase* command = manager->GetLastCommand();
    ASSERT_TRUE(manager->UndoLast());
    ASSERT_TRUE(manager->RedoLast());

    using K = ViewEvent::Kind;
    EXPECT_EQ(Kinds(*view), (std::vector<K>{K::Execute, K::Undo, K::Redo}));
    for (const ViewEvent& e : view->Events()) EXPECT_EQ(e.command, command);
    EXPECT_EQ(view->NotifyRequests(), 3);  // asked anew at every event
    EXPECT_EQ(view->UpdateCount(), 3);
    EXPECT_FALSE(view->LastFlag());
    EXPECT_EQ(view->LastValue(), 0);
    EXPECT_EQ(view->Rows(), (std::vector<frond::parallel::IParallelNode*>{item}));
    // The quantity part belongs to the same editor but is not the one shown, so it must not be
    // refreshed.
    EXPECT_EQ(quantityView->UpdateCount(), 0);
}

TEST_F(ViewNotifyTest, ObserverIsAskedAnewAtEveryEvent) {
    ASSERT_TRUE(manager->Execute(new CModifyCmd(item, ModifyDataValue(2, L"2", L"数量"))));
    // From here the view offers no observer, so the undo event is not recorded; passing false
    // offers it again in time for the redo. An observer cached at the first event would have
    // recorded all three.
    view->DetachNotify();
    ASSERT_TRUE(manager->UndoLast());
    view->DetachNotify(false);
    ASSERT_TRUE(manager->RedoLast());
    using K = ViewEvent::Kind;
    EXPECT_EQ(Kinds(*view), (std::vector<K>{K::Execute, K::Redo}));
    // Without an observer the editor is still refreshed.
    EXPECT_EQ(view->UpdateCount(), 3);
}

TEST_F(ViewNotifyTest, WithoutATargetNothingHappens) {
    // The notify stays attached and still hears the commands, but with a null target it neither
    // asks for an observer nor refreshes the editor.
    proxy->SetTarget(nullptr);
    RunUndoRedo();
    EXPECT_EQ(view->NotifyRequests(), 0);
    EXPECT_TRUE(view->Events().empty());
    EXPECT_EQ(view->UpdateCount(), 0);
}

TEST_F(ViewNotifyTest, RefreshStopsAtEveryMissingStepButEventsAreForwarded) {
    struct Case {
        const char* name;
        std::function<void(ViewNotifyTest&)> setUp;
        // Which view is refreshed: the consumption-item view, the quantity view or none.
        int refreshedWast;
        int refreshedQuantity;
    } cases[] = {
        {"quantity part shown", [](auto& t) { t.editor->ShowPart(1); }, 0, 3},
        {"foreign part shown",
         [](auto& t) {
             // The fixture has already added two parts, so the foreign one gets index 2.
             t.editor->AddForeignPart();
             t.editor->ShowPart(2);
         },
         0, 0},
        {"no part shown", [](auto& t) { t.editor->ShowPart(5); }, 0, 0},
        {"editor is not a multi-part editor",
         [](auto&) { host::Workbench::Get().Page()->OpenPlainEditor(); }, 0, 0},
        {"no active editor",
         [](auto&) {
             // Opening the plain editor makes it the active one, and closing it leaves none
             // active, even though the multi-part editor is still open.
             host::WorkbenchPage* page = host::Workbench::Get().Page();
             page->Close(page->OpenPlainEditor());
         },
         0, 0},
        {"editor activated again",
         [](auto& t) {
             // The plain editor takes over first, so the refreshes counted afterwards prove that
             // activating the old editor brings it back into play.
             host::Workbench::Get().Page()->OpenPlainEditor();
             host::Workbench::Get().Page()->Activate(t.editor);
         },
         3, 0},
        // The view lives on while the test holds what was closed.
        {"no page",
         [](auto& t) {
             t.keptPage = host::Workbench::Get().Window()->GetActivePage();
             host::Workbench::Get().Window()->ClosePage();
         },
         0, 0},
        {"no window",
         [](auto& t) {
             t.keptWindow = host::Workbench::Get().GetActiveWindow();
             host::Workbench::Get().CloseWindow();
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case tears that state down and builds
        // a new one; otherwise counts and closed windows would carry over. The framework's own
        // TearDown clears up after the last case.
        TearDown();
        SetUp();
        c.setUp(*this);
        RunUndoRedo();
        // Forwarding goes from the notify to its target and does not depend on the workbench, so
        // all three events arrive in every case. The refresh goes through the active editor, and
        // its count is 3 or 0.
        EXPECT_EQ(view->Events().size(), 3u);
        EXPECT_EQ(view->UpdateCount(), c.refreshedWast);
        EXPECT_EQ(quantityView->UpdateCount(), c.refreshedQuantity);
    }
}

TEST_F(ViewNotifyTest, NothingIsForwardedBeforeACommandRuns) {
    // Lives on the stack and is not given to the manager; the test calls the notify directly with
    // the event that comes before execution.
    CModifyCmd command(item, ModifyDataValue(2, L"2", L"数量"));
    proxy->CommandPreComplate(&command);
    EXPECT_EQ(view->NotifyRequests(), 0);
    EXPECT_EQ(view->UpdateCount(), 0);
}

TEST_F(ViewNotifyTest, InstanceIsKeptUntilReleased) {
    EXPECT_EQ(CUpdateWastPartNotifyInstance::GetInstance(), proxy);
    CUpdateWastPartNotifyInstance::ReleaseInstance();
    // Release also clears the static pointer, which is what makes a second release harmless and
    // lets GetInstance build a new object.
    EXPECT_EQ(CUpdateWastPartNotifyInstance::_pNotify, nullptr);
    CUpdateWastPartNotifyInstance::ReleaseInstance();  // no instance: nothing to do

    // A new instance serves no target until it is given one.
    manager->DetachNotify(proxy);
    ICommandNotifyProxy* fresh = CUpdateWastPartNotifyInstance::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(CUpdateWastPartNotifyInstance::GetInstance(), fresh);
    manager->AttachNotify(fresh);
    RunUndoRedo();
    EXPECT_EQ(view->NotifyRequests(), 0);
    EXPECT_EQ(view->UpdateCount(), 0);
    // Releasing it leaves the view it served alone.
    fresh->SetTarget(view->AsTarget());
    // Detached before the release, so that the manager does not keep a pointer to an object that
    // is gone.
    manager->DetachNotify(fresh);
    CUpdateWastPartNotifyInstance::ReleaseInstance();
    EXPECT_NE(view->GetCommandNotify(), nullptr);
    EXPECT_TRUE(view->Events().empty());

    // The helper class itself holds nothing.
    CUpdateWastPartNotifyInstance a;
    CUpdateWastPartNotifyInstance b;
    a = b;
    EXPECT_EQ(CUpdateWastPartNotifyInstance::_pNotify, nullptr);
}

// The factory makes an object of the same class that the test owns, whereas the shared instance is
// reached and released through the helper class.
TEST_F(ViewNotifyTest, ObjectMadeByKeyIsSeparateFromTheInstance) {
    std::unique_ptr<sof::framework::IObject> object(
        createObject(L"solvane.ui.CmdNotify.UpdateTfEditorNotify"));
    auto* made = dynamic_cast<ICommandNotifyProxy*>(object.get());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, proxy);
    EXPECT_NE(dynamic_cast<CPwUpdateWastViewNotify*>(object.get()), nullptr);

    // Two observers serving the same view: each forwards on its own.
    made->SetTarget(view->AsTarget());
    manager->AttachNotify(made);
    ASSERT_TRUE(manager->Execute(new CModifyCmd(item, ModifyDataValue(2, L"2", L"数量"))));
    // One execute reaches the view twice, once through the fixture's notify and once through this
    // one, and each also refreshes the editor.
    EXPECT_EQ(view->Events().size(), 2u);
    EXPECT_EQ(view->UpdateCount(), 2);
    // object is destroyed when the test body ends, before TearDown resets the manager, so the
    // notify has to be detached here.
    manager->DetachNotify(made);
}

TEST_F(ViewNotifyTest, WorkbenchStartsOverWithTheHostModel) {
    // Closes the window first, so that the page found after the reset must come from a workbench
    // that was set up again.
    host::Workbench::Get().CloseWindow();
    host::HostModel::Reset();
    host::WorkbenchPage* page = host::Workbench::Get().Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->EditorCount(), 0);
    EXPECT_FALSE(page->GetActiveEditor());
    EXPECT_FALSE(vxpw::GetActiveMultiPartEditor());

    host::MultiPartEditor* e = page->OpenMultiPartEditor(L"P1");
    EXPECT_FALSE(e->GetActivePart());  // no parts
    // The editor is active although it has no parts, so finding it must not depend on a part being
    // shown.
    auto active = vxpw::GetActiveMultiPartEditor();
    ASSERT_TRUE(active);
    active->RefreshModule(L"配网工程量修订", L"P1");
    EXPECT_EQ(e->RefreshCount(), 1);
    // The refresh is checked twice: in the editor's own counter and in the model's record of
    // calls, which also holds the arguments.
    const host::Call* call = Model().LastCall(L"RefreshModule");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args, (std::vector<std::wstring>{L"配网工程量修订", L"P1"}));
    // The instance's target belonged to the old workbench.
    proxy->SetTarget(nullptr);
}
