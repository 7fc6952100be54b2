// The host's project-item commands: add a project item ("qty.cmd.addprjitem") and modify the
// fields of an item of the project tree ("comp.cmd.modifyprojectitem").
#pragma once

#include <string>

#include "frond/modify_cmd.h"
#include "standin/host_commands.h"

namespace host {

// "qty.cmd.addprjitem": inserts a new project item (2) with the fields at the index among the
// parent's children (an index below 0 or past the end appends). The parent is the item root or a
// project item; another parent abandons the command (frond::Exception). Focus and dealt nodes:
// the new item, which takes newId when one is given. Undo takes it out, redo puts it back at the
// same place.
class HOST_API CAddProjectItemCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                    public ZjFrondEx::cmd::ReviseEventBase {
public:
    CAddProjectItemCmd(IParallelNode* parent, int index, NewFields fields,
                       std::wstring newId = L"");
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override { return m_pNode; }

private:
    IParallelNode* m_pParent;
    int m_nIndex;
    NewFields m_fields;
    std::wstring m_newId;
    IParallelNode* m_pNode = nullptr;
};

// "comp.cmd.modifyprojectitem": the framework's modify command under the project-item modify id.
// Focus and dealt nodes: the node.
class HOST_API CModifyProjectItemCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    CModifyProjectItemCmd(IParallelNode* node,
                          const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records);
};

}  // namespace host
