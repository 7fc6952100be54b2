// The domain's tree helpers: the proxy of an item, the item behind a proxy, the consumption item
// above a node and the consumption items below it.
#pragma once

#include "frond/list.h"
#include "frond/node.h"

namespace common::tool {

// An attached proxy of the node of that project ("" matches any): its consumption-item proxy
// (516) in the item tree first, then a scheme-side proxy (513, 517, a 516 in the scheme tree),
// then a batch-tree proxy; within each kind the first in creation order. Null when there is none.
HOST_API frond::parallel::IParallelNode* GetProxy(const wchar_t* projectId,
                                                  frond::parallel::IParallelNode* node);

}  // namespace common::tool

namespace pw::quantity {

// A proxy answers its target when attached, else null; any other node answers itself.
HOST_API frond::parallel::IParallelNode* GetRealNode(frond::parallel::IParallelNode* node);

}  // namespace pw::quantity

namespace pw {

class HOST_API CDataTreeEx {
public:
    // Climbs from the (former) parent to the first consumption item; null at a 2, a 3 or the top.
    static frond::parallel::IParallelNode* GetParentWst(CStringW projectId,
                                                        frond::parallel::IParallelNode* node);
    // Appends the direct children that WastageOrProxyFilter accepts, in order.
    static void GetChiWstLst(const wchar_t* projectId, frond::parallel::IParallelNode* node,
                             CVxList<frond::parallel::IParallelNode*>& out);
};

}  // namespace pw
