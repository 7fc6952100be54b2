#include "standin/taken_out.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "standin/model.h"

namespace host {

namespace {

// The trees as they stood at the mark: a list the changes touched as its first record held it,
// a child's parent as its first record held it, anything else as it is now.
class TreesAtMark {
public:
    explicit TreesAtMark(const std::vector<StructureRecord>& records) {
        for (const StructureRecord& r : records) {
            if (r.listBefore) lists_.emplace(r.parent, r.listBefore);
            if (r.child) parents_.emplace(r.child, r.childParentBefore);
        }
    }

    HostNode* ParentOf(HostNode* node) const {
        auto it = parents_.find(node);
        return it != parents_.end() ? it->second : dynamic_cast<HostNode*>(node->GetParent());
    }

    std::vector<HostNode*> ChildrenOf(HostNode* node) const {
        auto it = lists_.find(node);
        if (it != lists_.end()) return *it->second;
        std::vector<HostNode*> now;
        now.reserve(static_cast<size_t>(node->GetChildCount()));
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (auto* child = dynamic_cast<HostNode*>(node->GetChild(i))) now.push_back(child);
        return now;
    }

    int IndexIn(HostNode* parent, HostNode* child) const {
        auto it = lists_.find(parent);
        if (it == lists_.end()) {
            for (int i = 0; i < parent->GetChildCount(); ++i)
                if (parent->GetChild(i) == child) return i;
            return -1;
        }
        const std::vector<HostNode*>& list = *it->second;
        auto at = std::find(list.begin(), list.end(), child);
        return at == list.end() ? -1 : static_cast<int>(at - list.begin());
    }

private:
    std::unordered_map<HostNode*, std::shared_ptr<const std::vector<HostNode*>>> lists_;
    std::unordered_map<HostNode*, HostNode*> parents_;
};

enum class Place { Sole, None, Unsure };

// The node's position at the mark as the walk orders it: its root's number, then the index of
// each entry from the root down. Unsure when a node on the way may have stood in several places.
Place PositionOf(const TreesAtMark& trees, const std::vector<HostNode*>& roots, HostNode* node,
                 std::vector<int>& position) {
    for (HostNode* n = node;;) {
        auto root = std::find(roots.begin(), roots.end(), n);
        if (root != roots.end()) {
            position.push_back(static_cast<int>(root - roots.begin()));
            std::reverse(position.begin(), position.end());
            return Place::Sole;
        }
        if (n->IsShared()) return Place::Unsure;
        HostNode* parent = trees.ParentOf(n);
        if (!parent) return Place::None;
        const int index = trees.IndexIn(parent, n);
        if (index < 0) return Place::None;
        position.push_back(index);
        n = parent;
    }
}

// Every entry of the candidates in a pre-order walk of the trees as they stood at the mark.
void WalkAtMark(const TreesAtMark& trees, const std::vector<HostNode*>& roots,
                const std::unordered_set<HostNode*>& candidates, std::vector<HostNode*>& out) {
    for (HostNode* root : roots) {
        std::vector<HostNode*> stack{root};
        while (!stack.empty()) {
            HostNode* n = stack.back();
            stack.pop_back();
            if (candidates.count(n)) out.push_back(n);
            std::vector<HostNode*> children = trees.ChildrenOf(n);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it) stack.push_back(*it);
        }
    }
}

}  // namespace

bool TakenOutSince(const Journal& journal, Journal::Mark mark, const std::vector<HostNode*>& roots,
                   std::vector<HostNode*>& out) {
    std::vector<StructureRecord> records;
    if (!journal.StructureSince(mark, records)) return false;
    std::vector<HostNode*> candidates;
    std::unordered_set<HostNode*> seen;
    for (const StructureRecord& r : records)
        if (r.child && r.child->IsDetached() && seen.insert(r.child).second)
            candidates.push_back(r.child);
    if (candidates.empty()) return true;

    const TreesAtMark trees(records);
    std::vector<std::pair<std::vector<int>, HostNode*>> placed;
    for (HostNode* c : candidates) {
        std::vector<int> position;
        const Place place = PositionOf(trees, roots, c, position);
        if (place == Place::Unsure) {
            WalkAtMark(trees, roots, seen, out);
            return true;
        }
        if (place == Place::Sole) placed.emplace_back(std::move(position), c);
    }
    std::sort(placed.begin(), placed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [position, node] : placed) out.push_back(node);
    return true;
}

}  // namespace host
