// The stand-in's one walk over a subtree and its one way to take a child out of a parent's list.
#pragma once

#include <utility>
#include <vector>

#include "frond/node.h"

namespace host {

// Visits root and every node listed below it in pre-order, without recursion, so that deep
// trees cannot exhaust the stack; visit(node) answers whether to descend below the node. Null
// entries are skipped.
template <typename Visit>
void WalkPreOrder(frond::parallel::IParallelNode* root, Visit&& visit) {
    std::vector<frond::parallel::IParallelNode*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        frond::parallel::IParallelNode* node = stack.back();
        stack.pop_back();
        if (!visit(node)) continue;
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (frond::parallel::IParallelNode* child = node->GetChild(i)) stack.push_back(child);
    }
}

// The same walk over the nodes below root, root itself not visited.
template <typename Visit>
void WalkBelow(frond::parallel::IParallelNode* root, Visit&& visit) {
    WalkPreOrder(root, [&, first = true](frond::parallel::IParallelNode* node) mutable {
        if (!first) return visit(node);
        first = false;
        return true;
    });
}

// Removes the parent's first entry that is the child; answers the index it had, or -1 when the
// parent does not list it.
HOST_API int RemoveChildEntry(frond::parallel::IParallelNode* parent,
                              frond::parallel::IParallelNode* child);

}  // namespace host
