/*
 * Holds the ready-made node filters and the tree searches that take such filters. A filter gets a
 * node and an opaque pointer that the searches pass through; a null filter accepts every node. The
 * searches run on WalkPreOrder, whose callback answers whether to go down into the node's
 * children. Collecting starts at given roots, while the next and previous searches climb to the
 * top of the tree first.
 */
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "standin/node_types.h"

#include <unordered_set>
#include <vector>

#include "frond/enums.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/field_reads.h"
#include "standin/tree_walk.h"

using common::filter::FilterFunc;
using frond::parallel::IParallelNode;

namespace common::filter {

using namespace eQuantityType;

namespace {
// Answers -1 for null, so the filters built on it can compare types without a null check of their
// own.
int TypeOf(IParallelNode* n) {
    return n ? n->GetType() : -1;
}
}  // namespace

bool CFilterFun::WastageFilter(IParallelNode* n, void*) {
    return n && host::IsWastageType(n->GetType());
}
bool CFilterFun::WastageOrBillFilter(IParallelNode* n, void*) {
    return n && (host::IsWastageType(n->GetType()) ||
                 dynamic_cast<model::quantity::IBillNode*>(n) != nullptr);
}
bool CFilterFun::WastageOrProxyFilter(IParallelNode* n, void*) {
    return n && (host::IsWastageType(n->GetType()) || host::IsProxyType(n->GetType()));
}
bool CFilterFun::WastageProxyFilter(IParallelNode* n, void*) {
    // IsProxyType alone decides; neither IsWastageType nor the proxy's source node is consulted.
    return n && host::IsProxyType(n->GetType());
}
bool CFilterFun::CompositeFilter(IParallelNode* n, void*) {
    return TypeOf(n) == Composite;
}
bool CFilterFun::OtherSchemesFilter(IParallelNode* n, void*) {
    return TypeOf(n) == OtherSchemes;
}
bool CFilterFun::SchemeFilter(IParallelNode* n, void*) {
    return TypeOf(n) == Scheme;
}
bool CFilterFun::RationFilter(IParallelNode* n, void*) {
    return TypeOf(n) == Ration;
}
bool CFilterFun::UnCalcMatFilter(IParallelNode* n, void*) {
    return TypeOf(n) == Material && host::FieldInt(n, L"未计价") == 1;
}
bool CFilterFun::BillNodeFilter(IParallelNode* n, void*) {
    // Goes by the interface, not the type number, so it can accept nodes whose type is not Bill.
    // The cast of a null node yields null and so false.
    return dynamic_cast<model::quantity::IBillNode*>(n) != nullptr;
}
bool CFilterFun::RcjFilter(IParallelNode* n, void*) {
    int t = TypeOf(n);
    return t == Labour || t == Material || t == Machine;
}
bool CFilterFun::MaterialOrPartsFilter(IParallelNode* n, void*) {
    // A proxy is judged by its source node. If that is null, TypeOf gives -1 and no field is read.
    if (auto* proxy = dynamic_cast<model::pc::IParallelProxy*>(n)) n = proxy->GetSourceNode();
    int t = TypeOf(n);
    // A Wastage node counts only when its category field holds the text for material.
    return t == Material || (t == Wastage && host::FieldText(n, L"类别") == L"材料");
}
bool CFilterFun::BidLockBillFilter(IParallelNode* n, void*) {
    return TypeOf(n) == Bill && host::FieldInt(n, L"招标锁定") == 1;
}
bool CFilterFun::AllFilter(IParallelNode* n, void*) {
    return n != nullptr;
}

}  // namespace common::filter

namespace ZjFrondEx::commkit {

namespace {

// Expects a non-null node; both callers check start first.
IParallelNode* TopOf(IParallelNode* n) {
    while (n->GetParent()) n = n->GetParent();
    return n;
}

}  // namespace

void CDataTree::GetEnumerator(CVxList<IParallelNode*>& out, IParallelNode* root, FilterFunc filter,
                              void* p, bool deep) {
    if (!root) return;
    host::WalkPreOrder(root, [&](IParallelNode* n) {
        bool accepted = !filter || filter(n, p);
        if (accepted) out.Add(n);
        // Without deep, the walk does not go below an accepted node, so of two nested matches only
        // the outer one is listed. Below rejected nodes it always continues.
        return !accepted || deep;
    });
}

void CDataTree::GetEnumerator(CVxList<IParallelNode*>& out, const CVxList<IParallelNode*>& roots,
                              FilterFunc filter, void* p, bool deep) {
    std::unordered_set<IParallelNode*> present;
    // Nodes already in the caller's list count as present, so neither they nor nodes reached
    // through overlapping roots are added twice. The single-root overload has no such check.
    for (IParallelNode* n : out) present.insert(n);
    ;
    for (IParallelNode* root : roots) {
        if (!root) continue;
        host::WalkPreOrder(root, [&](IParallelNode* n) {
            bool accepted = !filter || filter(n, p);
            if (accepted && present.insert(n).second) out.Add(n);
            // A duplicate still counts as accepted here, so it steers the descent just as it did
            // when first met.
            return !accepted || deep;
        });
    }
}

int CDataTree::IndexOf(IParallelNode* node) {
    if (!node) return -1;
    // A detached node answers -1 before its parent is even looked at.
    if (auto* h = dynamic_cast<host::HostNode*>(node); h && h->IsDetached()) return -1;
    IParallelNode* parent = node->GetParent();
    if (!parent) return -1;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == node) return i;
    return -1;
}

IParallelNode* CDataTree::GetNextNode(IParallelNode* start, FilterFunc filter, void* p) {
    if (!start) return nullptr;
    // Whole-tree pre-order from the top; the first accepted node after start's subtree.
    bool passed = false;
    IParallelNode* found = nullptr;
    host::WalkPreOrder(TopOf(start), [&](IParallelNode* n) {
        // Returning false only skips children, so once a match is found the remaining callbacks
        // must do nothing, or a later node would replace it.
        if (found) return false;
        if (n == start) {
            passed = true;
            return false;  // skip the start's subtree
        }
        if (passed && (!filter || filter(n, p))) {
            found = n;
            return false;
        }
        return true;
    });
    return found;
}

IParallelNode* CDataTree::GetPrevNode(IParallelNode* start, FilterFunc filter, void* p) {
    if (!start) return nullptr;
    std::unordered_set<IParallelNode*> ancestors;
    // Ancestors come before start in pre-order but contain it, so they are collected here and
    // barred from being the answer.
    for (IParallelNode* a = start->GetParent(); a; a = a->GetParent()) ancestors.insert(a);
    IParallelNode* last = nullptr;
    bool done = false;
    host::WalkPreOrder(TopOf(start), [&](IParallelNode* n) {
        if (done) return false;
        if (n == start) {
            done = true;
            return false;
        }
        // Each match overwrites the one before, leaving the nearest. If start's previous sibling A
        // has a child A1 and both are accepted, the answer is A1. With no match it stays null.
        if (!ancestors.count(n) && (!filter || filter(n, p))) last = n;
        return true;
    });
    return last;
}

}  // namespace ZjFrondEx::commkit
