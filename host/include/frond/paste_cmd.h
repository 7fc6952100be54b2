// The framework's paste command.
#pragma once

#include <utility>
#include <vector>

#include "frond/command_base.h"
#include "frond/list.h"
#include "frond/revise_event.h"

namespace ZjFrondEx::cmd {

// "qty.cmd.paste": puts copies of the clipboard's newest item under a parent. The copies are
// made with the command, from the item that is newest then: each copied node with everything
// below it, of kind 1 and of the parent's project once inserted; a proxy's copy stands for what
// its source stands for. Execute inserts the copied nodes' copies at the index (an index beyond
// the end, or below 0, appends), in order. Undo takes out those of them that are still listed
// under the parent and redo puts exactly those back where they were, so nodes that others took
// out after the paste stay out. In a batch project the pasted bills are enrolled in the batch
// model with empty value tables; undo withdraws them and redo enrols them again. Focus: the first
// pasted node. Dealt nodes: every pasted node, the ones below included, in pre-order (null before
// the first run). A paste made as an undo (putting cut nodes back) answers isUndo true while
// executed. A paste that would list a node below itself (a copied reference entry standing for
// the parent or a node above it) is abandoned with frond::Exception.
class HOST_API CPasteCmd : public CommandBaseEx, public ReviseEventBase {
public:
    CPasteCmd(frond::parallel::IParallelNode* parent, int index, bool asUndo = false);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    void ExecuteRedo() override;
    frond::parallel::IParallelNode* GetFocusNode() override;
    CVxList<frond::parallel::IParallelNode*>* GetDealNodeList() override;
    // The copies of the copied nodes, in order (their own nodes below them not included).
    const std::vector<frond::parallel::IParallelNode*>& PastedNodes() const { return m_tops; }

private:
    frond::parallel::IParallelNode* m_pParent;
    int m_nIndex;
    std::vector<frond::parallel::IParallelNode*> m_tops;
    CVxList<frond::parallel::IParallelNode*> m_dealt;
    bool m_bRun = false;
    // What the last undo took out: index under the parent and node, by ascending index.
    std::vector<std::pair<int, frond::parallel::IParallelNode*>> m_taken;
    // The pasted bills that the paste enrolled in the batch model.
    std::vector<frond::parallel::IParallelNode*> m_enrolled;
};

}  // namespace ZjFrondEx::cmd
