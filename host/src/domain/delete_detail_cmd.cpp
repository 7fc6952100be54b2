/*
 * Takes a node out of its parent and, on undo, puts it back at the same index. Execution stores
 * the parent and index that undo relies on, so it must run first.
 */
#include "domain/delete_detail_cmd.h"

#include "frond/tree.h"
#include "standin/model.h"
#include "standin/tree_walk.h"

Cmd_DeleteDetailItemInfo::Cmd_DeleteDetailItemInfo(frond::parallel::IParallelNode* node)
    : ReviseEventBase(3, this), m_pNode(node) {
    m_strCommandId = L"Cmd_DeleteDetailItemInfo";
    m_strTitle = L"删除";
    SetEventNode(node);
}

void Cmd_DeleteDetailItemInfo::ExecuteCommand() {
    m_pParent = m_pNode ? m_pNode->GetParent() : nullptr;
    m_nIndex = host::RemoveChildEntry(m_pParent, m_pNode);
    m_bRun = true;
    SetDealNodes({m_pNode});
}

void Cmd_DeleteDetailItemInfo::ExecuteUndo() {
    if (m_pParent && m_nIndex >= 0) m_pParent->InsertChild(m_nIndex, m_pNode);
}

frond::parallel::IParallelNode* Cmd_DeleteDetailItemInfo::GetFocusNode() {
    // Once run, focus stays on the stored parent, even after an undo.
    if (m_bRun) return m_pParent;
    return m_pNode ? m_pNode->GetParent() : nullptr;
}
