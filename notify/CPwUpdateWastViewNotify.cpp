/*
 * Three command events meet in one routine that passes the command to the observer the target view
 * supplies at that moment. The target must be set as a pointer to IWastPartView, because the void
 * pointer is cast back unchecked. One instance, made on demand, sits in a static pointer until it
 * is released.
 */
#include "CPwUpdateWastViewNotify.h"

#include <new>

#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "domain/editor_parts.h"
#include "frond/command_base.h"
#include "frond/command_notify.h"
#include "NotifyFrame.h"

VXPW_REGISTER_CLASS(CPwUpdateWastViewNotify, vxpw::keys::kUpdateWastViewNotify);

void CPwUpdateWastViewNotify::CommandExecuteComplate(frond::commkit::CommandBase* cmd) {
    Forward(Event::Execute, cmd);
}

void CPwUpdateWastViewNotify::CommandUndoComplate(frond::commkit::CommandBase* cmd) {
    Forward(Event::Undo, cmd);
}

void CPwUpdateWastViewNotify::CommandRedoComplate(frond::commkit::CommandBase* cmd) {
    Forward(Event::Redo, cmd);
}

void CPwUpdateWastViewNotify::Forward(Event event, frond::commkit::CommandBase* cmd) {
    // Without a target the event ends here, before the refresh too.
    if (!m_pTarget) return;
    // Asked anew at every event: the view may change or drop its observer at any time.
    auto* view = static_cast<IWastPartView*>(m_pTarget);
    if (frond::commkit::CommandCompleteNotify* notify = view->GetCommandNotify()) {
        switch (event) {
            case Event::Execute:
                notify->CommandExecuteComplate(cmd);
                break;
            case Event::Undo:
                notify->CommandUndoComplate(cmd);
                break;
            case Event::Redo:
                notify->CommandRedoComplate(cmd);
                break;
        }
    }
    // Runs even when the view has no observer.
    vxpw::RefreshActiveEditor(false);
}

ICommandNotifyProxy* CUpdateWastPartNotifyInstance::_pNotify = nullptr;

CUpdateWastPartNotifyInstance::CUpdateWastPartNotifyInstance() = default;
CUpdateWastPartNotifyInstance::~CUpdateWastPartNotifyInstance() = default;
// The sole data member is static, so assignment changes nothing.
CUpdateWastPartNotifyInstance& CUpdateWastPartNotifyInstance::operator=(
    const CUpdateWastPartNotifyInstance&) = default;

ICommandNotifyProxy* CUpdateWastPartNotifyInstance::GetInstance() {
    // A failed allocation leaves null here, so the next call tries again.
    if (!_pNotify) _pNotify = new (std::nothrow) CPwUpdateWastViewNotify();
    return _pNotify;
}

// Pointers handed out by GetInstance dangle after this.
void CUpdateWastPartNotifyInstance::ReleaseInstance() {
    delete _pNotify;
    _pNotify = nullptr;
}
