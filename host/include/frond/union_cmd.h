// The framework's union command: several commands run as one.
#pragma once

#include <vector>
#include "frond/command_base.h"
#include "frond/command_notify.h"
#include "frond/revise_event.h"

namespace ZjFrondEx::cmd {

// Runs a list of commands as one; owns them.
class HOST_API CUnionCmd : public CommandBaseEx, public ReviseEventBase {
public:
    CUnionCmd(CVxList<CommandBaseEx*>& commands, frond::commkit::CommandCompleteNotify* observer);
    ~CUnionCmd() override;
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    void ExecuteRedo() override;
    frond::parallel::IParallelNode* GetFocusNode() override;
    void SetChildCmdNotify(bool notify);
    int GetReviseType() override;
    // Null because the union has no dealt list of its own; its children's revisions are reached
    // through GetChildEvent. Callers must test for null.
    CVxList<frond::parallel::IParallelNode*>* GetDealNodeList() override { return nullptr; }
    void GetChildEvent(CVxList<bll::reviseAnalyse::IReviseEvent*>& out) override;
    // The pointers remain owned by this command, so callers must not delete them or keep them
    // beyond its lifetime.
    const std::vector<CommandBaseEx*>& Commands() const { return m_commands; }

private:
    // Destroying the vector does not delete the commands it points to; that is the destructor's
    // task.
    std::vector<CommandBaseEx*> m_commands;
    frond::commkit::CommandCompleteNotify* m_pObserver;
    bool m_bChildNotify = true;
};

}  // namespace ZjFrondEx::cmd
