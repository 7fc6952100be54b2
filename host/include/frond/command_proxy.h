// A host command that runs its work as nested commands on a sub-command manager.
#pragma once

#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/revise_event.h"

class HOST_API CommandBaseProxyEx : public ZjFrondEx::cmd::CommandBaseEx,
                                    public ZjFrondEx::cmd::ReviseEventBase {
public:
    explicit CommandBaseProxyEx(int reviseType = 2);
    void ExecuteUndo() override;
    void ExecuteRedo() override;
    frond::commkit::CommandManager* GetSubCommandManager() { return &m_subManager; }
    void GetChildEvent(CVxList<bll::reviseAnalyse::IReviseEvent*>& out) override;

protected:
    // Runs a nested command on the sub-command manager.
    void RunNested(frond::commkit::CommandBase* command) {
        m_subManager.Execute(command, true, false);
    }
    frond::commkit::CommandManager m_subManager;
};
