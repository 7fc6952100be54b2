/*
 * Stores and returns the project id of the framed observers and finds the editor that the user is
 * working in. The id arrives as a named parameter, and a derived class can react to it through a
 * hook. The refresh walks from the workbench down to the view of the shown part and ends silently
 * at the first missing step.
 */
#include "NotifyFrame.h"

#include "frond/convert.h"
#include "domain/editor_parts.h"
#include "frond/command_notify.h"
#include "frond/share_ptr.h"
#include "solvane/workbench.h"

namespace vxpw {

using frond::commkit::DataConvert;

void CPwCmdNotifyBase::SetNotifyParam(const ZjFrondEx::cmd::NotifyParam& param) {
    if (!DataConvert::StringEqual(param.name, kProjectIdParam)) return;
    m_strProjectId = param.value;
    // Runs after the store, so an override already sees the new id.
    OnProjectIdSet();
}

void CPwCmdNotifyBase::GetNotifyParam(ZjFrondEx::cmd::NotifyParam& param) {
    if (DataConvert::StringEqual(param.name, kProjectIdParam)) param.value = m_strProjectId;
}

frond::share_ptr<IVxMultiPartEditor> GetActiveMultiPartEditor() {
    frond::share_ptr<rcp::Interface::IWorkbench> workbench =
        rcp::application::PlatformUI::GetWorkbench();
    if (!workbench) return {};
    frond::share_ptr<rcp::Interface::IWorkbenchWindow> window = workbench->GetActiveWindow();
    if (!window) return {};
    frond::share_ptr<rcp::Interface::IWorkbenchPage> page = window->GetActivePage();
    if (!page) return {};
    return frond::dynamic_pointer_cast<IVxMultiPartEditor>(page->GetActiveEditor());
}

void RefreshActiveEditor(bool flag) {
    frond::share_ptr<IVxMultiPartEditor> editor = GetActiveMultiPartEditor();
    if (!editor) return;
    frond::share_ptr<rcp::Interface::IEditorPart> part = editor->GetActivePart();
    // A null part also casts to null, so one test covers both cases.
    auto* vxPart = dynamic_cast<IVxEditorPart*>(part.get());
    if (!vxPart) return;
    if (IVxView* view = vxPart->GetView()) view->UpdateView(flag, 0);
}

}  // namespace vxpw
