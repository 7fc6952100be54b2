// The host's command that adds an item to a scheme ("comp.cmd.addshemewast").
#pragma once

#include <string>

#include "standin/host_commands.h"

namespace host {

// "comp.cmd.addshemewast": appends a new node with the fields: a consumption item (5 or 10)
// under a scheme (512) or a scheme item (514), or a scheme item (514) under a scheme. Focus and
// dealt nodes: the new node. The new node takes newId when one is given. Built with asUndo, the
// command reports itself as an undo (isUndo) while it runs. Another parent or type abandons the
// command (frond::Exception); undo takes the node out again, redo puts it back.
class HOST_API CAddSchemeWastCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                   public ZjFrondEx::cmd::ReviseEventBase {
public:
    CAddSchemeWastCmd(IParallelNode* parent, int type, NewFields fields, std::wstring newId = L"",
                      bool asUndo = false);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override { return m_pNode; }

private:
    void CheckPlace() const;
    IParallelNode* m_pParent;
    int m_nType;
    NewFields m_fields;
    std::wstring m_newId;
    IParallelNode* m_pNode = nullptr;
};

}  // namespace host
