// The stand-in workbench: one window with one page; fixtures open, activate and close editors on
// the page and look at what the views were asked to do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "domain/editor_parts.h"
#include "frond/command_base.h"
#include "frond/node.h"
#include "solvane/workbench.h"

namespace host {

// A view that counts its refreshes and keeps the last arguments. Bound to a root, each refresh
// re-reads the rows it shows: the nodes below the root in pre-order.
class HOST_API StandInView : public IVxView {
public:
    void UpdateView(bool flag, int value) override;
    int UpdateCount() const { return updates_; }
    bool LastFlag() const { return lastFlag_; }
    int LastValue() const { return lastValue_; }
    void SetRoot(frond::parallel::IParallelNode* root) { root_ = root; }
    // The rows below the root that the last refresh shows: read from the tree when they are
    // first asked for after it, as a view reads what it paints, so that a refresh of a large
    // tree that nobody looks at costs no walk of it.
    const std::vector<frond::parallel::IParallelNode*>& Rows() const;

private:
    int updates_ = 0;
    bool lastFlag_ = false;
    int lastValue_ = -1;
    frond::parallel::IParallelNode* root_ = nullptr;
    // The root at the last refresh, whose rows are still to be read.
    mutable frond::parallel::IParallelNode* rowsToRead_ = nullptr;
    mutable std::vector<frond::parallel::IParallelNode*> rows_;
};

// One command event as a view's observer heard it.
struct HOST_API ViewEvent {
    enum class Kind { Pre, Execute, Undo, Redo } kind;
    frond::commkit::CommandBase* command;
};

// The consumption-item view with its recording observer.
class HOST_API WastPartView : public StandInView, public IWastPartView {
public:
    WastPartView();
    ~WastPartView() override;
    // Counts the questions; null after DetachNotify.
    frond::commkit::CommandCompleteNotify* GetCommandNotify() override;
    // The view answers no observer from now on (true) or its own again (false).
    void DetachNotify(bool detached = true) { detached_ = detached; }
    int NotifyRequests() const { return requests_; }
    const std::vector<ViewEvent>& Events() const;
    // The pointer to hand to the library as its target.
    void* AsTarget() { return static_cast<IWastPartView*>(this); }

private:
    class Recorder;
    std::unique_ptr<Recorder> recorder_;
    bool detached_ = false;
    int requests_ = 0;
};

// A part of the application's own kind: the consumption-item part or the quantity part.
class HOST_API VxEditorPart : public IVxEditorPart {
public:
    explicit VxEditorPart(std::unique_ptr<StandInView> view) : view_(std::move(view)) {}
    IVxView* GetView() override { return view_.get(); }
    StandInView* View() { return view_.get(); }

private:
    std::unique_ptr<StandInView> view_;
};

// A part of another maker's kind (not an IVxEditorPart).
class HOST_API ForeignEditorPart : public rcp::Interface::IEditorPart {};

class HOST_API MultiPartEditor : public IVxMultiPartEditor {
public:
    explicit MultiPartEditor(std::wstring title) : title_(std::move(title)) {}
    frond::share_ptr<rcp::Interface::IEditorPart> GetActivePart() override;
    void RefreshModule(const CStringW& module, const wchar_t* projectId) override;

    const std::wstring& Title() const { return title_; }
    // Appends a consumption-item part (its view a WastPartView) and answers its view.
    WastPartView* AddWastPart();
    // Appends a quantity part (a plain counting view) and answers its view.
    StandInView* AddQuantityPart();
    // Appends a part that is not of the application's kind.
    void AddForeignPart();
    // The part shown from now on (0 at start); out of range shows nothing.
    void ShowPart(int index) { shown_ = index; }
    int PartCount() const { return static_cast<int>(parts_.size()); }
    int RefreshCount() const { return refreshes_; }

private:
    std::wstring title_;
    std::vector<frond::share_ptr<rcp::Interface::IEditorPart>> parts_;
    int shown_ = 0;
    int refreshes_ = 0;
};

// An editor that is not a multi-part editor.
class HOST_API PlainEditor : public rcp::Interface::IEditorPart {};

class HOST_API WorkbenchPage : public rcp::Interface::IWorkbenchPage {
public:
    frond::share_ptr<rcp::Interface::IEditorPart> GetActiveEditor() override { return active_; }

    // Opens a multi-part editor and makes it the active one.
    MultiPartEditor* OpenMultiPartEditor(const std::wstring& title);
    // Opens an editor that is not a multi-part editor and makes it the active one.
    PlainEditor* OpenPlainEditor();
    // Makes an open editor the active one.
    void Activate(rcp::Interface::IEditorPart* editor);
    // Closes an editor; closing the active one leaves no editor active.
    void Close(rcp::Interface::IEditorPart* editor);
    int EditorCount() const { return static_cast<int>(editors_.size()); }

private:
    std::vector<frond::share_ptr<rcp::Interface::IEditorPart>> editors_;
    frond::share_ptr<rcp::Interface::IEditorPart> active_;
};

class HOST_API WorkbenchWindow : public rcp::Interface::IWorkbenchWindow {
public:
    WorkbenchWindow();
    frond::share_ptr<rcp::Interface::IWorkbenchPage> GetActivePage() override { return page_; }
    // The window's page, null after ClosePage.
    WorkbenchPage* Page() { return static_cast<WorkbenchPage*>(page_.get()); }
    void ClosePage() { page_.reset(); }

private:
    frond::share_ptr<rcp::Interface::IWorkbenchPage> page_;
};

// The stand-in workbench: one window with one page and no active editor at start, and again
// after every HostModel::Reset().
class HOST_API Workbench : public rcp::Interface::IWorkbench {
public:
    static Workbench& Get();
    frond::share_ptr<rcp::Interface::IWorkbenchWindow> GetActiveWindow() override {
        return window_;
    }

    // The active window, null after CloseWindow.
    WorkbenchWindow* Window() { return static_cast<WorkbenchWindow*>(window_.get()); }
    // The active window's page, null when there is no window or page.
    WorkbenchPage* Page() { return Window() ? Window()->Page() : nullptr; }
    void CloseWindow() { window_.reset(); }
    // Back to one window, one page, no editor.
    void Reset();

private:
    Workbench();
    frond::share_ptr<rcp::Interface::IWorkbenchWindow> window_;
};

}  // namespace host
