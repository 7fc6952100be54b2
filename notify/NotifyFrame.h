// The frame shared by the library's framed command observers: the project id they serve, set
// through the parameter "工程ID", the guard on it, and the refresh of the active editor.
#pragma once

#include "frond/command_notify.h"
#include "domain/editor_parts.h"
#include "frond/share_ptr.h"

namespace vxpw {

// The name of the parameter that carries the project id.
inline constexpr const wchar_t* kProjectIdParam = L"工程ID";

// Base of the framed observers. The host creates them by key, sets "工程ID" and attaches them;
// each overrides the event operations it needs and begins them with the guard.
class CPwCmdNotifyBase : public ZjFrondEx::cmd::ICommandCompleteNotifyEx,
                         public ZjFrondEx::cmd::ICommandNotifyParam {
public:
    // "工程ID": the project id becomes the value, then OnProjectIdSet runs; other names are
    // ignored.
    void SetNotifyParam(const ZjFrondEx::cmd::NotifyParam& param) override;
    // "工程ID": the value becomes the project id; other names leave the record unchanged.
    void GetNotifyParam(ZjFrondEx::cmd::NotifyParam& param) override;

    const CStringW& GetProjectId() const { return m_strProjectId; }

protected:
    // Called each time "工程ID" has been stored.
    virtual void OnProjectIdSet() {}
    // The guard: true when the observer has no project yet and the event must end at once.
    bool NoProject() const { return m_strProjectId.IsEmpty(); }

    CStringW m_strProjectId;
};

// The active multi-part editor of the workbench (active window, its active page, its active
// editor); empty when any of them is missing or the editor is not a multi-part editor.
frond::share_ptr<IVxMultiPartEditor> GetActiveMultiPartEditor();

// Asks the view of the active multi-part editor's shown part to bring its display up to date
// with (flag, 0); does nothing when there is no such editor or the part is not of the
// application's kind.
void RefreshActiveEditor(bool flag);

}  // namespace vxpw
