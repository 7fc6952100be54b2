// The nearest ancestor of one type, asked for many nodes of a tree at once.
#pragma once

#include <unordered_map>
#include <vector>

#include "frond/node.h"

namespace vxpw {

// For each node asked, the node on its way up whose parent is of the type (the node itself when
// its parent is), or the top of its tree when no ancestor is of the type. A platform routine that
// climbs from a node to the nearest ancestor of the type finds it in one step from that node.
// Each way up is climbed once and remembered, so that asking for every node of a chain 100,000
// deep takes time in proportion to its length instead of its square. The tree must not change
// while the memo is used.
class AncestorMemo {
public:
    explicit AncestorMemo(int type) : type_(type) {}

    frond::parallel::IParallelNode* Below(frond::parallel::IParallelNode* node) {
        if (!node) return nullptr;
        path_.clear();
        frond::parallel::IParallelNode* found = nullptr;
        for (frond::parallel::IParallelNode* n = node; !found;) {
            auto known = below_.find(n);
            if (known != below_.end()) {
                found = known->second;
                break;
            }
            path_.push_back(n);
            frond::parallel::IParallelNode* parent = n->GetParent();
            if (!parent || parent->GetType() == type_) found = n;
            n = parent;
        }
        for (frond::parallel::IParallelNode* n : path_) below_[n] = found;
        return found;
    }

private:
    int type_;
    std::unordered_map<frond::parallel::IParallelNode*, frond::parallel::IParallelNode*> below_;
    std::vector<frond::parallel::IParallelNode*> path_;
};

}  // namespace vxpw
