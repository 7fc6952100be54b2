// The path of an amount update that walks consumption items down from a start node: the nodes
// from the start to the one being worked on, each with a snapshot of its consumption items and
// proxies. Internal to the library.
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "frond/tree.h"
#include "frond/list.h"
#include "frond/node.h"

namespace vxpw {

// Kept on the heap, so that deep trees cannot exhaust the call stack; a node already on the path
// is not entered again, so that a proxy standing for its own parent item or an ancestor cannot
// make the walk endless. Frame holds at least `node` and `children`.
template <typename Frame>
class AmountPath {
public:
    bool Empty() const { return frames_.empty(); }
    // True while the start node is the one being worked on.
    bool IsStart() const { return frames_.size() == 1; }
    Frame& Top() { return frames_.back(); }
    bool Contains(frond::parallel::IParallelNode* node) const { return onPath_.count(node) > 0; }

    // Enters the frame's node, taking the snapshot of its consumption items and proxies.
    void Enter(Frame frame) {
        frond::parallel::IParallelNode* node = frame.node;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            frond::parallel::IParallelNode* child = node->GetChild(i);
            if (common::filter::CFilterFun::WastageOrProxyFilter(child, nullptr))
                frame.children.Add(child);
        }
        onPath_.insert(node);
        frames_.push_back(std::move(frame));
    }

    void Leave() {
        onPath_.erase(frames_.back().node);
        frames_.pop_back();
    }

private:
    std::vector<Frame> frames_;
    std::unordered_set<frond::parallel::IParallelNode*> onPath_;
};

}  // namespace vxpw
