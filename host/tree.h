// Tree walks, node filters and the tree helpers of the host toolkits.
#pragma once

#include "host/node.h"

namespace common::filter {

using frond::parallel::IParallelNode;
using FilterFunc = bool (*)(IParallelNode*, void*);

// Node filters: a null node gives false, the parameter is ignored.
class HOST_API CFilterFun {
public:
    static bool WastageFilter(IParallelNode* node, void* p);          // 5, 10, 13
    static bool WastageOrBillFilter(IParallelNode* node, void* p);    // consumption item or bill
    static bool WastageOrProxyFilter(IParallelNode* node, void* p);   // consumption item or 513/516
    static bool WastageProxyFilter(IParallelNode* node, void* p);     // 513, 516
    static bool CompositeFilter(IParallelNode* node, void* p);        // 11
    static bool OtherSchemesFilter(IParallelNode* node, void* p);     // 515
    static bool SchemeFilter(IParallelNode* node, void* p);           // 512
    static bool RationFilter(IParallelNode* node, void* p);           // 4
    static bool UnCalcMatFilter(IParallelNode* node, void* p);        // 8 with "未计价" 1
    static bool BillNodeFilter(IParallelNode* node, void* p);         // offers IBillNode
    static bool RcjFilter(IParallelNode* node, void* p);              // 7, 8, 9
    static bool MaterialOrPartsFilter(IParallelNode* node, void* p);  // 8, or 5 of "材料"
    static bool BidLockBillFilter(IParallelNode* node, void* p);      // 3 with "招标锁定" 1
    static bool AllFilter(IParallelNode* node, void* p);              // every node
};

}  // namespace common::filter

namespace ZjFrondEx::commkit {

using common::filter::FilterFunc;
using frond::parallel::IParallelNode;

class HOST_API CDataTree {
public:
    // Pre-order over the root and every node listed below it, appending the accepted nodes;
    // deep false: no descent below an accepted node.
    static void GetEnumerator(CVxList<IParallelNode*>& out, IParallelNode* root, FilterFunc filter,
                              void* p, bool deep = true);
    // The node form per root in order; a node already in out is not appended again.
    static void GetEnumerator(CVxList<IParallelNode*>& out, const CVxList<IParallelNode*>& roots,
                              FilterFunc filter, void* p, bool deep = true);
    // Index in the parent's list; -1 when detached, unlisted or parentless.
    static int IndexOf(IParallelNode* node);
    // First accepted node in whole-tree pre-order after start (skipping its subtree) / before it
    // (skipping its ancestors); null at the tree's end.
    static IParallelNode* GetNextNode(IParallelNode* start, FilterFunc filter, void* p);
    static IParallelNode* GetPrevNode(IParallelNode* start, FilterFunc filter, void* p);
};

}  // namespace ZjFrondEx::commkit

namespace common::tool {

using frond::parallel::IParallelNode;

// The first attached proxy of the node, in creation order, of that project ("" matches any).
HOST_API IParallelNode* GetProxy(const wchar_t* projectId, IParallelNode* node);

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

namespace host {

// True when the node is a consumption item (5, 10, 13).
HOST_API bool IsWastageType(int type);
HOST_API bool IsProxyType(int type);

}  // namespace host
