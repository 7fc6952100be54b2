// The detail-delete command of the domain's dialogs.
#pragma once

#include "frond/command_base.h"
#include "frond/revise_event.h"

// "Cmd_DeleteDetailItemInfo": takes the node out of the tree (the host's detail-delete, without
// its dialog). Focus: the former parent. Dealt nodes: [node].
class HOST_API Cmd_DeleteDetailItemInfo : public ZjFrondEx::cmd::CommandBaseEx,
                                          public ZjFrondEx::cmd::ReviseEventBase {
public:
    explicit Cmd_DeleteDetailItemInfo(frond::parallel::IParallelNode* node);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    frond::parallel::IParallelNode* GetFocusNode() override;
    // The removed node after the run, null before it.
    frond::parallel::IParallelNode* GetDelNode() { return m_bRun ? m_pNode : nullptr; }

private:
    frond::parallel::IParallelNode* m_pNode;
    frond::parallel::IParallelNode* m_pParent = nullptr;
    int m_nIndex = -1;
    bool m_bRun = false;
};
