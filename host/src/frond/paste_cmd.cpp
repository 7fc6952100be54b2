/*
 * Pastes copies of the clipboard's last item under a parent node, and can undo and redo that. The
 * constructor already makes the copies, so execute, undo and redo all move the same nodes.
 * Executing inserts them and enrols the bills among them; undo notes where each top node stood
 * before removing it, and redo relies on those notes and on the list of enrolled bills.
 */
#include "frond/paste_cmd.h"

#include <algorithm>
#include <string>

#include "standin/batch_enrolment.h"
#include "frond/exception.h"
#include "standin/clipboard.h"
#include "standin/listing_cycles.h"
#include "standin/model.h"
#include "standin/node_copy.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;

namespace ZjFrondEx::cmd {

CPasteCmd::CPasteCmd(IParallelNode* parent, int index, bool asUndo)
    : ReviseEventBase(1, this), m_pParent(parent), m_nIndex(index) {
    m_strCommandId = L"qty.cmd.paste";
    m_strTitle = L"粘贴";
    m_bBuiltAsUndo = asUndo;
    host::ClipboardItem* item = host::Clipboard::Get().LastItem();
    // With no clipboard item or no parent the command stays empty: there are no top nodes and no
    // event node.
    if (!item || !parent) return;
    for (host::HostNode* source : item->Nodes()) {
        host::SubtreeCopy copy = item->CopyForPaste(source);
        m_tops.push_back(copy.root);
        for (host::HostNode* made : copy.made) m_dealt.Add(made);
    }
    if (!m_tops.empty()) SetEventNode(m_tops.front());
}

void CPasteCmd::ExecuteCommand() {
    m_bRun = true;
    if (!m_pParent) return;
    // A copied reference entry may stand for the parent or a node above it.
    for (IParallelNode* node : m_tops)
        if (host::ListedBelow(node, m_pParent)) throw frond::Exception(host::kListingCycleMessage);
    // The cycle check has passed for all top nodes before the first insert, so a refused paste
    // leaves the parent's children as they were.
    int count = m_pParent->GetChildCount();
    // A negative or too large index appends: with 3 children, both -1 and 7 become 3.
    int at = m_nIndex < 0 || m_nIndex > count ? count : m_nIndex;
    for (IParallelNode* node : m_tops) m_pParent->InsertChild(at++, node);
    std::vector<IParallelNode*> made;
    for (int i = 0; i < m_dealt.GetCount(); ++i) made.push_back(m_dealt[i]);
    for (IParallelNode* bill : host::EnrolNewBills(made)) m_enrolled.push_back(bill);
}

void CPasteCmd::ExecuteUndo() {
    m_taken.clear();
    if (!m_pParent) return;
    for (IParallelNode* node : m_tops) {
        for (int i = 0; i < m_pParent->GetChildCount(); ++i) {
            if (m_pParent->GetChild(i) != node) continue;
            // Indexes are taken while all nodes are still in place; a top node no longer under the
            // parent gets no entry, so redo leaves it out too.
            m_taken.emplace_back(i, node);
            break;
        }
    }
    std::sort(m_taken.begin(), m_taken.end());
    // Removing from the highest index down keeps the lower ones valid. Tops at 2 and 3 go out as
    // 3, 2 and come back in redo as 2, 3.
    for (auto it = m_taken.rbegin(); it != m_taken.rend(); ++it) m_pParent->RemoveChild(it->first);
    host::WithdrawBills(m_enrolled);
}

void CPasteCmd::ExecuteRedo() {
    if (!m_pParent) return;
    for (auto& [index, node] : m_taken) m_pParent->InsertChild(index, node);
    host::EnrolBillsAgain(m_enrolled);
}

IParallelNode* CPasteCmd::GetFocusNode() {
    return m_tops.empty() ? nullptr : m_tops.front();
}

CVxList<IParallelNode*>* CPasteCmd::GetDealNodeList() {
    // Null until the command has been executed, even though the copies exist from construction on.
    return m_bRun ? &m_dealt : nullptr;
}

}  // namespace ZjFrondEx::cmd
