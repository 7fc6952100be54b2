/*
 * Runs a workbench inside the process whose objects record what is asked of them. Control goes
 * from the single Workbench through its window and page to the editors, their parts and the parts'
 * views. Each level holds the next through an owning pointer, while the methods that open editors
 * or add parts answer raw pointers that are valid only as long as the owner keeps the object. A
 * reset replaces the window and with it the whole chain, so such pointers must then be fetched
 * again.
 */
#include "solvane/workbench.h"
#include "domain/editor_parts.h"
#include "standin/workbench.h"

#include <algorithm>

#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/tree_walk.h"

namespace rcp::application {

frond::share_ptr<rcp::Interface::IWorkbench> PlatformUI::GetWorkbench() {
    // The workbench lives for the process: the pointer shares it without owning it.
    rcp::Interface::IWorkbench* workbench = &host::Workbench::Get();
    // The empty deleter is needed because the object is a function-local static, which the last
    // pointer must not delete.
    return frond::share_ptr<rcp::Interface::IWorkbench>(
        std::shared_ptr<rcp::Interface::IWorkbench>(workbench, [](rcp::Interface::IWorkbench*) {}),
        nullptr);
}

}  // namespace rcp::application

namespace host {

using frond::parallel::IParallelNode;
using rcp::Interface::IEditorPart;

// Only notes the root for Rows() to read later. A root set after this call takes effect at the
// next one, and a null root leaves the rows empty.
void StandInView::UpdateView(bool flag, int value) {
    ++updates_;
    lastFlag_ = flag;
    lastValue_ = value;
    rows_.clear();
    rowsToRead_ = root_;
}

// Clearing rowsToRead_ after the walk makes it run once per refresh; later calls answer the stored
// rows. The walk sees the tree as it is at the first call, so the root must still be alive then.
const std::vector<IParallelNode*>& StandInView::Rows() const {
    if (!rowsToRead_) return rows_;
    WalkBelow(rowsToRead_, [this](IParallelNode* n) {
        rows_.push_back(n);
        return true;
    });
    rowsToRead_ = nullptr;
    return rows_;
}

// The consumption-item view's own observer: keeps every event it hears.
class WastPartView::Recorder : public frond::commkit::CommandCompleteNotify {
public:
    void CommandExecuteComplate(frond::commkit::CommandBase* c) override {
        events.push_back({ViewEvent::Kind::Execute, c});
    }
    void CommandUndoComplate(frond::commkit::CommandBase* c) override {
        events.push_back({ViewEvent::Kind::Undo, c});
    }
    void CommandRedoComplate(frond::commkit::CommandBase* c) override {
        events.push_back({ViewEvent::Kind::Redo, c});
    }
    void CommandPreComplate(frond::commkit::CommandBase* c) override {
        events.push_back({ViewEvent::Kind::Pre, c});
    }
    std::vector<ViewEvent> events;
};

// Constructor and destructor are defined here because unique_ptr needs the complete Recorder to
// destroy it, and the header only declares that class.
WastPartView::WastPartView() : recorder_(std::make_unique<Recorder>()) {}
WastPartView::~WastPartView() = default;

frond::commkit::CommandCompleteNotify* WastPartView::GetCommandNotify() {
    ++requests_;
    // Detaching hides the recorder but does not destroy it, so earlier events stay readable.
    return detached_ ? nullptr : recorder_.get();
}

const std::vector<ViewEvent>& WastPartView::Events() const {
    return recorder_->events;
}

frond::share_ptr<IEditorPart> MultiPartEditor::GetActivePart() {
    // ShowPart stores its index unchecked, so the range is tested here: with two parts, -1 or 2
    // gives an empty pointer.
    if (shown_ < 0 || shown_ >= PartCount()) return {};
    return parts_[static_cast<size_t>(shown_)];
}

void MultiPartEditor::RefreshModule(const CStringW& module, const wchar_t* projectId) {
    ++refreshes_;
    HostModel::Get().Record(L"RefreshModule", {module.str(), projectId ? projectId : L""});
}

WastPartView* MultiPartEditor::AddWastPart() {
    auto view = std::make_unique<WastPartView>();
    // The raw pointer must be taken before the move, which leaves view null.
    WastPartView* raw = view.get();
    parts_.emplace_back(new VxEditorPart(std::move(view)));
    return raw;
}

StandInView* MultiPartEditor::AddQuantityPart() {
    auto view = std::make_unique<StandInView>();
    StandInView* raw = view.get();
    parts_.emplace_back(new VxEditorPart(std::move(view)));
    return raw;
}

void MultiPartEditor::AddForeignPart() {
    parts_.emplace_back(new ForeignEditorPart());
}

MultiPartEditor* WorkbenchPage::OpenMultiPartEditor(const std::wstring& title) {
    auto* editor = new MultiPartEditor(title);
    editors_.emplace_back(static_cast<IEditorPart*>(editor));
    // Copies the list's pointer instead of wrapping the raw one again, so the editor has one
    // shared owner count.
    active_ = editors_.back();
    return editor;
}

PlainEditor* WorkbenchPage::OpenPlainEditor() {
    auto* editor = new PlainEditor();
    editors_.emplace_back(static_cast<IEditorPart*>(editor));
    active_ = editors_.back();
    return editor;
}

void WorkbenchPage::Activate(IEditorPart* editor) {
    // An editor that is not in the list leaves the active one unchanged.
    for (auto& e : editors_)
        if (e.get() == editor) active_ = e;
}

void WorkbenchPage::Close(IEditorPart* editor) {
    // Without this, active_ would keep a closed editor alive and still answer it as active.
    if (active_.get() == editor) active_.reset();
    std::erase_if(editors_,
                  [&](const frond::share_ptr<IEditorPart>& e) { return e.get() == editor; });
}

WorkbenchWindow::WorkbenchWindow()
    : page_(static_cast<rcp::Interface::IWorkbenchPage*>(new WorkbenchPage())) {}

Workbench::Workbench() {
    Reset();
}

Workbench& Workbench::Get() {
    static Workbench workbench;
    // The static initializer registers the hook once, at the first Get(). A model reset before
    // that needs no hook, since the constructor starts from a fresh window anyway.
    static const bool hooked = [] {
        HostModel::OnReset([] { Workbench::Get().Reset(); });
        return true;
    }();
    (void)hooked;
    return workbench;
}

void Workbench::Reset() {
    window_ = frond::share_ptr<rcp::Interface::IWorkbenchWindow>(new WorkbenchWindow());
}

}  // namespace host
