// The framework's commands that take a node out of its parent.
#pragma once

#include "frond/command_base.h"
#include "frond/revise_event.h"

namespace ZjFrondEx::cmd {

// Takes the node out of its parent; undo puts it back at the same index.
class HOST_API CDeleteCmd : public CommandBaseEx, public ReviseEventBase {
public:
    explicit CDeleteCmd(frond::parallel::IParallelNode* node);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    // Before execution: next sibling, else previous sibling, else parent; after: as computed then.
    frond::parallel::IParallelNode* GetFocusNode() override;
    frond::parallel::IParallelNode* GetNode() const { return m_pNode; }

protected:
    frond::parallel::IParallelNode* ComputeFocus() const;
    frond::parallel::IParallelNode* m_pNode;
    frond::parallel::IParallelNode* m_pParent = nullptr;
    int m_nIndex = -1;
    bool m_bExecuted = false;
    frond::parallel::IParallelNode* m_pFocus = nullptr;
};

// Removes the parent's first entry that is the child; undo re-inserts it there.
class HOST_API CRemoveChildCmd : public CommandBaseEx, public ReviseEventBase {
public:
    CRemoveChildCmd(frond::parallel::IParallelNode* child, frond::parallel::IParallelNode* parent);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    frond::parallel::IParallelNode* GetFocusNode() override { return m_pChild; }

private:
    frond::parallel::IParallelNode* m_pChild;
    frond::parallel::IParallelNode* m_pParent;
    int m_nIndex = -1;
};

}  // namespace ZjFrondEx::cmd
