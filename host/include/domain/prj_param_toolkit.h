// The domain's project-parameter toolkit: project tests read from the property page, and item
// paths.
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
    // out = the project's "工程阶段"; true when "Dravik清单计价" is "是" and the stage is
    // "招标控制价". A project without a page gives "" and false.
    static bool IsGzBillJjPrj(const wchar_t* projectId, CStringW& out);
};
