/*
 * Takes a child out of its parent's list, comparing pointers and stopping at the first match.
 */
#include "standin/tree_walk.h"

namespace host {

int RemoveChildEntry(frond::parallel::IParallelNode* parent,
                     frond::parallel::IParallelNode* child) {
    // A missing parent answers like an unlisted child.
    if (!parent) return -1;
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        if (parent->GetChild(i) == child) {
            parent->RemoveChild(i);
            return i;
        }
    }
    return -1;
}

}  // namespace host
