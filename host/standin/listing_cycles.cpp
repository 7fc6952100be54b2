/*
 * Searches the listed nodes depth first with an explicit stack, so a deep tree cannot exhaust the
 * call stack.
 */
#include "standin/listing_cycles.h"

#include <unordered_set>
#include <vector>

namespace host {

bool ListedBelow(frond::parallel::IParallelNode* from, frond::parallel::IParallelNode* node) {
    std::vector<frond::parallel::IParallelNode*> stack;
    std::unordered_set<frond::parallel::IParallelNode*> seen;
    if (from) stack.push_back(from);
    while (!stack.empty()) {
        frond::parallel::IParallelNode* at = stack.back();
        stack.pop_back();
        if (at == node) return true;
        // A node listed twice may wait on the stack twice, but its children are pushed only once,
        // which ends the loop on cycles.
        if (!seen.insert(at).second) continue;
        for (int i = 0; i < at->GetChildCount(); ++i)
            if (frond::parallel::IParallelNode* child = at->GetChild(i)) stack.push_back(child);
    }
    return false;
}

}  // namespace host
