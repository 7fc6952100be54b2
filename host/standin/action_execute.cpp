/*
 * Answers an action's questions about the selected nodes and named values from what was set on it.
 * For tree order, GetSelectNodes numbers the nodes of all projects' trees afresh on each call and
 * sorts a copy of the selection by these numbers.
 */
#include "domain/action.h"
#include "standin/action_execute.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;

namespace host {

namespace {

// Pre-order position of every node of every project's trees (first occurrence wins).
std::unordered_map<IParallelNode*, long> TreePositions() {
    std::unordered_map<IParallelNode*, long> positions;
    long next = 0;
    for (auto& project : HostModel::Get().Projects()) {
        for (HostNode* root : {project->itemRoot, project->schemeRoot, project->batchRoot}) {
            if (!root) continue;
            WalkPreOrder(root, [&](IParallelNode* n) {
                // next advances even when the node already has a position; the numbers may have
                // gaps, but only their order matters.
                positions.emplace(n, next++);
                return true;
            });
        }
    }
    return positions;
}

}  // namespace

CVxList<IParallelNode*>* HostActionExecute::GetSelectNodes(bool treeOrder) {
    HostModel::Get().Record(L"GetSelectNodes", {treeOrder ? L"true" : L"false"});
    // Sorting a copy keeps the original selection order for later calls with treeOrder false.
    std::vector<IParallelNode*> nodes = selection_;
    if (treeOrder) {
        // Nodes outside every tree keep their selection order, after the others.
        auto positions = TreePositions();
        auto position = [&](IParallelNode* n) {
            auto it = positions.find(n);
            // For a selection X, B, A with B at 5, A at 2 and X in no tree, the result is A, B, X.
            // Stable sorting keeps several such X in their selection order.
            return it == positions.end() ? LONG_MAX : it->second;
        };
        std::stable_sort(nodes.begin(), nodes.end(), [&](IParallelNode* a, IParallelNode* b) {
            return position(a) < position(b);
        });
    }
    // The returned list is a member that each call refills, so a result obtained earlier changes
    // with the next call.
    answer_.RemoveAll();
    for (IParallelNode* n : nodes) answer_.Add(n);
    return &answer_;
}

CStringW HostActionExecute::GetValue(const wchar_t* key) {
    auto it = values_.find(key ? key : L"");
    // A missing key and a key with an empty value look the same to the caller.
    return it == values_.end() ? CStringW() : CStringW(it->second);
}

}  // namespace host
