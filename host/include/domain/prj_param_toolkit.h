// The domain's project-parameter toolkit.
#pragma once

#include "frond/node.h"
#include "frond/text.h"

// Project parameters and item paths.
class HOST_API CPrjParamToolkit {
public:
    // The node's full path in the project tree: the names ("名称") from the topmost enclosing
    // project item down to the node, joined with "/" ("配电工程/拆除工程/新项"); the node's own
    // name alone when no project item encloses it; "" for null. Recorded.
    static CStringW GetItemFullPath(frond::parallel::IParallelNode* node);
};
