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

namespace {

// One step of a node's place: the parent that lists it and the index of the entry.
struct PlaceStep {
    IParallelNode* parent;
    int index;
};

// The node's place from its own position up to the top, nearest step first, when that is the
// one place where a walk from the top meets it: every node on the way a stand-in node that no
// reference entry ever listed, each listed by its parent. Otherwise false.
bool SolePlace(IParallelNode* start, std::vector<PlaceStep>& steps) {
    for (IParallelNode* n = start; IParallelNode* parent = n->GetParent(); n = parent) {
        auto* h = dynamic_cast<host::HostNode*>(n);
        if (!h || h->IsShared() || h->IsDetached()) return false;
        int index = -1;
        for (int i = parent->GetChildCount() - 1; i >= 0 && index < 0; --i)
            if (parent->GetChild(i) == n) index = i;
        if (index < 0) return false;
        steps.push_back({parent, index});
    }
    return true;
}

// The first accepted node in pre-order below and with root, start's subtree skipped.
IParallelNode* FirstAccepted(IParallelNode* root, IParallelNode* start, FilterFunc filter,
                             void* p) {
    IParallelNode* found = nullptr;
    host::WalkPreOrder(root, [&](IParallelNode* n) {
        if (found || n == start) return false;
        if (!filter || filter(n, p)) {
            found = n;
            return false;
        }
        return true;
    });
    return found;
}

// The last accepted node in pre-order below and with root: the walk backwards, each node after
// the subtrees of its children, the last child's first.
IParallelNode* LastAccepted(IParallelNode* root, FilterFunc filter, void* p) {
    std::vector<std::pair<IParallelNode*, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [n, childrenDone] = stack.back();
        stack.pop_back();
        if (childrenDone) {
            if (!filter || filter(n, p)) return n;
            continue;
        }
        stack.push_back({n, true});
        for (int i = 0; i < n->GetChildCount(); ++i)
            if (IParallelNode* child = n->GetChild(i)) stack.push_back({child, false});
    }
    return nullptr;
}

IParallelNode* NextFromTop(IParallelNode* start, FilterFunc filter, void* p) {
    bool passed = false;
    IParallelNode* found = nullptr;
    host::WalkPreOrder(TopOf(start), [&](IParallelNode* n) {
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

IParallelNode* PrevFromTop(IParallelNode* start, FilterFunc filter, void* p) {
    std::unordered_set<IParallelNode*> ancestors;
    for (IParallelNode* a = start->GetParent(); a; a = a->GetParent()) ancestors.insert(a);
    IParallelNode* last = nullptr;
    bool done = false;
    host::WalkPreOrder(TopOf(start), [&](IParallelNode* n) {
        if (done) return false;
        if (n == start) {
            done = true;
            return false;
        }
        if (!ancestors.count(n) && (!filter || filter(n, p))) last = n;
        return true;
    });
    return last;
}

}  // namespace

// Both searches answer as a whole-tree pre-order from the top would. When the start stands in
// one place only, they go from there: forwards through the entries after each step of its
// place, backwards through the entries before (its ancestors are the steps themselves).
// Otherwise they walk from the top.
IParallelNode* CDataTree::GetNextNode(IParallelNode* start, FilterFunc filter, void* p) {
    if (!start) return nullptr;
    std::vector<PlaceStep> steps;
    if (!SolePlace(start, steps)) return NextFromTop(start, filter, p);
    for (const PlaceStep& step : steps)
        for (int i = step.index + 1; i < step.parent->GetChildCount(); ++i)
            if (IParallelNode* child = step.parent->GetChild(i))
                if (IParallelNode* found = FirstAccepted(child, start, filter, p)) return found;
    return nullptr;
}

IParallelNode* CDataTree::GetPrevNode(IParallelNode* start, FilterFunc filter, void* p) {
    if (!start) return nullptr;
    std::vector<PlaceStep> steps;
    if (!SolePlace(start, steps)) return PrevFromTop(start, filter, p);
    for (const PlaceStep& step : steps)
        for (int i = step.index - 1; i >= 0; --i)
            if (IParallelNode* child = step.parent->GetChild(i))
                if (IParallelNode* found = LastAccepted(child, filter, p)) return found;
    return nullptr;
}

}  // namespace ZjFrondEx::commkit
