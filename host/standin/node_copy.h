// Deep copies of subtrees, for the clipboard and the paste commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frond/node.h"

namespace host {

class HostNode;

// A copy of a subtree: its root and every node made for it, in pre-order.
struct HOST_API SubtreeCopy {
    HostNode* root = nullptr;
    std::vector<HostNode*> made;
};

// Copies node and the nodes listed below it: each copy has the type, typed view, kind and fields
// (value and kind) of its source. A proxy's copy stands for the same node; a reference entry
// (a node listed under another than its parent) stays a reference to the same node and is not
// copied; a dependent list names the copies of the nodes it names inside the subtree, the others
// as they are. name(source) gives each copy its id. The copy has no parent and no project; the
// host model owns it. Walks without recursion.
HOST_API SubtreeCopy CopySubtree(frond::parallel::IParallelNode* node,
                                 const std::function<std::wstring(HostNode* source)>& name);

}  // namespace host
