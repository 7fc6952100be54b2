/*
 * Adds project items to the tree and gives the framework's modify command a project-item id. The
 * add command makes its node once and keeps it, so undo only takes it out of the parent's list and
 * a later run inserts the same node. The modify command inherits its behaviour from CModifyCmd.
 */
#include "standin/project_item_commands.h"

#include <utility>

#include "frond/exception.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/tree_walk.h"

namespace host {

CAddProjectItemCmd::CAddProjectItemCmd(IParallelNode* parent, int index, NewFields fields,
                                       std::wstring newId)
    : ReviseEventBase(1, this),
      m_pParent(parent),
      m_nIndex(index),
      m_fields(std::move(fields)),
      m_newId(std::move(newId)) {
    m_strCommandId = L"qty.cmd.addprjitem";
    m_strTitle = L"新增";
}

void CAddProjectItemCmd::ExecuteCommand() {
    // A null parent counts as type 0, which the check below rejects before the pointer is used.
    int parent = m_pParent ? m_pParent->GetType() : 0;
    if (parent != eQuantityType::Root && parent != eQuantityType::ProjectItem)
        throw frond::Exception(L"项目划分只能新增在工程或项目划分下");
    if (!m_pNode) {
        HostNode* node = HostModel::Get().NewNode(eQuantityType::ProjectItem, m_newId);
        for (const auto& [key, value] : m_fields) node->SetFieldValue(key, value);
        m_pNode = node;
        // Settled at the first run: under a parent with 3 children, -1 or 5 becomes 3, and later
        // runs use that index.
        if (m_nIndex < 0 || m_nIndex > m_pParent->GetChildCount())
            m_nIndex = m_pParent->GetChildCount();
    }
    m_pParent->InsertChild(m_nIndex, m_pNode);
    SetEventNode(m_pNode);
    SetDealNodes({m_pNode});
}

void CAddProjectItemCmd::ExecuteUndo() {
    if (m_pNode) RemoveChildEntry(m_pParent, m_pNode);
}

CModifyProjectItemCmd::CModifyProjectItemCmd(
    IParallelNode* node, const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records)
    : CModifyCmd(node, records) {
    m_strCommandId = L"comp.cmd.modifyprojectitem";
}

}  // namespace host
