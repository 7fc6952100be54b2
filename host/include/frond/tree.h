// Node filters and tree walks.
#pragma once

#include "frond/list.h"
#include "frond/node.h"

namespace common::filter {

using FilterFunc = bool (*)(frond::parallel::IParallelNode*, void*);

// Node filters: a null node gives false, the parameter is ignored.
class HOST_API CFilterFun {
public:
    static bool WastageFilter(frond::parallel::IParallelNode* node, void* p);  // 5, 10, 13
    static bool WastageOrBillFilter(frond::parallel::IParallelNode* node,
                                    void* p);  // consumption item or bill
    static bool WastageOrProxyFilter(frond::parallel::IParallelNode* node,
                                     void* p);  // consumption item or 513/516
    static bool WastageProxyFilter(frond::parallel::IParallelNode* node, void* p);  // 513, 516
    static bool CompositeFilter(frond::parallel::IParallelNode* node, void* p);     // 11
    static bool OtherSchemesFilter(frond::parallel::IParallelNode* node, void* p);  // 515
    static bool SchemeFilter(frond::parallel::IParallelNode* node, void* p);        // 512
    static bool RationFilter(frond::parallel::IParallelNode* node, void* p);        // 4
    static bool UnCalcMatFilter(frond::parallel::IParallelNode* node,
                                void* p);  // 8 with "未计价" 1
    static bool BillNodeFilter(frond::parallel::IParallelNode* node, void* p);  // offers IBillNode
    static bool RcjFilter(frond::parallel::IParallelNode* node, void* p);       // 7, 8, 9
    static bool MaterialOrPartsFilter(frond::parallel::IParallelNode* node,
                                      void* p);  // 8, or 5 of "材料"
    static bool BidLockBillFilter(frond::parallel::IParallelNode* node,
                                  void* p);  // 3 with "招标锁定" 1
    static bool AllFilter(frond::parallel::IParallelNode* node, void* p);  // every node
};

}  // namespace common::filter

namespace ZjFrondEx::commkit {

class HOST_API CDataTree {
public:
    // Pre-order over the root and every node listed below it, appending the accepted nodes;
    // deep false: no descent below an accepted node.
    static void GetEnumerator(CVxList<frond::parallel::IParallelNode*>& out,
                              frond::parallel::IParallelNode* root,
                              common::filter::FilterFunc filter, void* p, bool deep = true);
    // The node form per root in order; a node already in out is not appended again.
    static void GetEnumerator(CVxList<frond::parallel::IParallelNode*>& out,
                              const CVxList<frond::parallel::IParallelNode*>& roots,
                              common::filter::FilterFunc filter, void* p, bool deep = true);
    // Index in the parent's list; -1 when detached, unlisted or parentless.
    static int IndexOf(frond::parallel::IParallelNode* node);
    // First accepted node in whole-tree pre-order after start (skipping its subtree) / before it
    // (skipping its ancestors); null at the tree's end.
    static frond::parallel::IParallelNode* GetNextNode(frond::parallel::IParallelNode* start,
                                                       common::filter::FilterFunc filter, void* p);
    static frond::parallel::IParallelNode* GetPrevNode(frond::parallel::IParallelNode* start,
                                                       common::filter::FilterFunc filter, void* p);
};

}  // namespace ZjFrondEx::commkit
