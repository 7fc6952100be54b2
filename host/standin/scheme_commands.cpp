/*
 * Adds a node to a scheme as an undoable command. Execution checks the place, makes the node on
 * the first run and appends it to the parent; undo merely detaches it, so that a later execution
 * can insert the same node again.
 */
#include "standin/scheme_commands.h"

#include <utility>

#include "frond/exception.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/tree_walk.h"

namespace host {

CAddSchemeWastCmd::CAddSchemeWastCmd(IParallelNode* parent, int type, NewFields fields,
                                     std::wstring newId, bool asUndo)
    : ReviseEventBase(1, this),
      m_pParent(parent),
      m_nType(type),
      m_fields(std::move(fields)),
      m_newId(std::move(newId)) {
    m_bBuiltAsUndo = asUndo;
    m_strCommandId = L"comp.cmd.addshemewast";
    m_strTitle = L"新增";
}

void CAddSchemeWastCmd::CheckPlace() const {
    // A null parent counts as type 0, which no accepted pair has, so it is refused before the
    // parent is used.
    int parent = m_pParent ? m_pParent->GetType() : 0;
    bool item = m_nType == eQuantityType::Wastage || m_nType == eQuantityType::OtherCost;
    if (item && (parent == eQuantityType::Scheme || parent == eQuantityType::SchemeItem)) return;
    if (m_nType == eQuantityType::SchemeItem && parent == eQuantityType::Scheme) return;
    throw frond::Exception(
        L"方案下只能新增方案项、消耗量或其他费用，方案项下只能新增消耗量或其他费用");
}

void CAddSchemeWastCmd::ExecuteCommand() {
    // Checked before the node is made, so a refused command adds nothing to the model.
    CheckPlace();
    if (!m_pNode) {
        HostNode* node = HostModel::Get().NewNode(m_nType, m_newId);
        for (const auto& [key, value] : m_fields) node->SetFieldValue(key, value);
        m_pNode = node;
    }
    m_pParent->InsertChild(m_pParent->GetChildCount(), m_pNode);
    SetEventNode(m_pNode);
    SetDealNodes({m_pNode});
}

void CAddSchemeWastCmd::ExecuteUndo() {
    // A node without a parent is left alone by RemoveChildEntry().
    if (m_pNode) RemoveChildEntry(m_pNode->GetParent(), m_pNode);
}

}  // namespace host
