// The host's copy and cover-paste commands (the paste command itself is the framework's
// ZjFrondEx::cmd::CPasteCmd).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "frond/command_base.h"
#include "frond/list.h"
#include "frond/object.h"
#include "frond/revise_event.h"

namespace host {

class ClipboardItem;

// "qty.cmd.copy": puts copies of the nodes, with everything below them, on the clipboard as its
// newest item (see ClipboardItem). The copies and the item's document are made with the command,
// so they hold the nodes as they were then. Not kept for undo: the clipboard is no part of the
// project. Focus: the first node.
class HOST_API CCopyCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    explicit CCopyCmd(std::vector<frond::parallel::IParallelNode*> nodes);
    ~CCopyCmd() override;
    void ExecuteCommand() override;
    frond::parallel::IParallelNode* GetFocusNode() override;

private:
    std::vector<frond::parallel::IParallelNode*> m_nodes;
    std::unique_ptr<ClipboardItem> m_item;
};

// "solvane.pw.itemLayercmd.coverpaste": each target, paired in order with a copied node of the
// clipboard's newest item (targets or copied nodes left over are left alone), takes that node's
// fields (value and kind; its other fields stay) and, in place of its own children, copies of
// the copied node's children (made with the command, kind 1). Undo gives each target back its
// fields and children exactly, keeping what they were at that moment for the redo. Focus: the
// first target. Dealt nodes: per target, the target and then its new nodes in pre-order. In a
// batch project the new bills are enrolled in the batch model with empty value tables; undo
// withdraws them and redo enrols them again. A cover that would list a target below itself (a
// reference entry among the new children standing for the target or a node above it) abandons
// the command with frond::Exception.
class HOST_API CCoverPasteCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                public ZjFrondEx::cmd::ReviseEventBase {
public:
    explicit CCoverPasteCmd(const CVxList<frond::parallel::IParallelNode*>& targets);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    void ExecuteRedo() override;
    frond::parallel::IParallelNode* GetFocusNode() override;
    CVxList<frond::parallel::IParallelNode*>* GetDealNodeList() override;

    // A target's fields and children at one moment.
    struct State {
        std::vector<std::pair<int, ZjFrondEx::data::CObject>> fields;
        std::vector<frond::parallel::IParallelNode*> children;
    };

private:
    struct Cover {
        frond::parallel::IParallelNode* target;
        std::vector<std::pair<int, ZjFrondEx::data::CObject>> fields;
        std::vector<frond::parallel::IParallelNode*> children;
        State before;
        State after;
    };
    std::vector<Cover> m_covers;
    CVxList<frond::parallel::IParallelNode*> m_dealt;
    bool m_bRun = false;
    // The nodes the command made, and the bills among them it enrolled in the batch model.
    std::vector<frond::parallel::IParallelNode*> m_made;
    std::vector<frond::parallel::IParallelNode*> m_enrolled;
};

}  // namespace host
