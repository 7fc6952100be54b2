/*
 * Sorts nodes by type and finds nodes in their trees. The filters share one signature, so they can
 * be handed to the CDataTree enumerations and neighbour searches. Those run on a single pre-order
 * walk, which their callbacks steer by answering whether to go below the current node. The other
 * helpers resolve proxies to and from their targets, climb parent links or list direct children,
 * and they accept a null node.
 */
#include "host/tree.h"

#include <unordered_set>
#include <vector>

#include "host/enums.h"
#include "host/model.h"

namespace host {

bool IsWastageType(int type) {
    return type == eQuantityType::Wastage || type == eQuantityType::OtherCost ||
           type == eQuantityType::Equipment;
}

bool IsProxyType(int type) {
    return type == eQuantityType::SchemeWastageProxy || type == eQuantityType::WastageProxy;
}

}  // namespace host

namespace common::filter {

using namespace eQuantityType;

namespace {
int TypeOf(IParallelNode* n) {
    // The -1 for a null node matches none of the types compared below, so those filters need no
    // null check of their own, and && keeps them from reading a field of a null node.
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
    return TypeOf(n) == Material && ZjFrondEx::data::FieldInt(n, L"未计价") == 1;
}
bool CFilterFun::BillNodeFilter(IParallelNode* n, void*) {
    // Asks for the interface rather than the type number, unlike BidLockBillFilter; a null node
    // fails the cast and gives false.
    return dynamic_cast<model::quantity::IBillNode*>(n) != nullptr;
}
bool CFilterFun::RcjFilter(IParallelNode* n, void*) {
    int t = TypeOf(n);
    return t == Labour || t == Material || t == Machine;
}
bool CFilterFun::MaterialOrPartsFilter(IParallelNode* n, void*) {
    // A proxy is judged by its source node, any other node by itself. A proxy without a source
    // becomes null here and is rejected through TypeOf.
    if (auto* proxy = dynamic_cast<model::pc::IParallelProxy*>(n)) n = proxy->GetSourceNode();
    int t = TypeOf(n);
    return t == Material || (t == Wastage && ZjFrondEx::data::FieldText(n, L"类别") == L"材料");
}
bool CFilterFun::BidLockBillFilter(IParallelNode* n, void*) {
    return TypeOf(n) == Bill && ZjFrondEx::data::FieldInt(n, L"招标锁定") == 1;
}
bool CFilterFun::AllFilter(IParallelNode* n, void*) {
    return n != nullptr;
}

}  // namespace common::filter

namespace ZjFrondEx::commkit {

namespace {

// Children listed by a node, in order.
template <typename F>
void PreOrder(IParallelNode* root, F&& visit) {
    // visit answers whether to descend below the node.
    std::vector<IParallelNode*> stack{root};
    // An explicit stack keeps deep trees from using up the call stack. The root must not be null,
    // which the callers check first.
    while (!stack.empty()) {
        IParallelNode* n = stack.back();
        stack.pop_back();
        if (!visit(n)) continue;
        // Children are pushed last to first so that the first is popped next: for children A and
        // B, A and its whole subtree are visited before B.
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            if (IParallelNode* c = n->GetChild(i)) stack.push_back(c);
    }
}

// The node must not be null; a node without a parent is its own top.
IParallelNode* TopOf(IParallelNode* n) {
    while (n->GetParent()) n = n->GetParent();
    return n;
}

}  // namespace

void CDataTree::GetEnumerator(CVxList<IParallelNode*>& out, IParallelNode* root, FilterFunc filter,
                              void* p, bool deep) {
    if (!root) return;
    PreOrder(root, [&](IParallelNode* n) {
        bool accepted = !filter || filter(n, p);
        if (accepted) out.Add(n);
        // Rejected nodes are always descended into; deep matters only below accepted ones. If item
        // A holds item B and both pass, deep false appends A alone. A null filter accepts every
        // node, so with deep false only the root is appended.
        return !accepted || deep;
    });
}

void CDataTree::GetEnumerator(CVxList<IParallelNode*>& out, const CVxList<IParallelNode*>& roots,
                              FilterFunc filter, void* p, bool deep) {
    // Seeded with what out already holds, so that neither earlier entries nor overlapping roots
    // lead to duplicates. With the roots P and its child C, C's subtree is walked twice but
    // appended once.
    std::unordered_set<IParallelNode*> present(out.begin(), out.end());
    for (IParallelNode* root : roots) {
        if (!root) continue;
        PreOrder(root, [&](IParallelNode* n) {
            bool accepted = !filter || filter(n, p);
            if (accepted && present.insert(n).second) out.Add(n);
            // Tests accepted, not whether the node was new, so a duplicate stops the descent just
            // as its first visit did.
            return !accepted || deep;
        });
    }
}

int CDataTree::IndexOf(IParallelNode* node) {
    if (!node) return -1;
    // Comes before the parent lookup, so a detached node gets -1 whatever GetParent answers.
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
    PreOrder(TopOf(start), [&](IParallelNode* n) {
        // The walk cannot be broken off; once a node is found, answering false just empties the
        // stack without calling the filter again.
        if (found) return false;
        if (n == start) {
            passed = true;
            return false;  // skip the start's subtree
        }
        // Ancestors precede start in pre-order, so they are never candidates here. In R(A(a), B)
        // with a null filter, starting at A skips a and finds B.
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
    // Ancestors come before start in pre-order and would otherwise be taken for its predecessor.
    for (IParallelNode* a = start->GetParent(); a; a = a->GetParent()) ancestors.insert(a);
    IParallelNode* last = nullptr;
    bool done = false;
    PreOrder(TopOf(start), [&](IParallelNode* n) {
        if (done) return false;
        if (n == start) {
            done = true;
            return false;
        }
        // Each accepted node overwrites the last, so the nearest one remains when start is
        // reached. In R(A(a), B) with a null filter, starting at B passes over R, takes A, then a,
        // and answers a.
        if (!ancestors.count(n) && (!filter || filter(n, p))) last = n;
        return true;
    });
    return last;
}

}  // namespace ZjFrondEx::commkit

namespace common::tool {

IParallelNode* GetProxy(const wchar_t* projectId, IParallelNode* node) {
    if (!node) return nullptr;
    // A null project id is read as the empty one, which switches off the project test below.
    std::wstring id = projectId ? projectId : L"";
    for (host::HostNode* proxy : host::HostModel::Get().ProxiesOf(node)) {
        if (!proxy->IsAttached()) continue;
        if (!id.empty() && id != proxy->GetProjectId()) continue;
        return proxy;
    }
    return nullptr;
}

}  // namespace common::tool

namespace pw::quantity {

frond::parallel::IParallelNode* GetRealNode(frond::parallel::IParallelNode* node) {
    if (!node) return nullptr;
    if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node)) {
        auto* h = dynamic_cast<host::HostNode*>(node);
        // The attachment test applies only to proxies that are HostNode objects; another kind of
        // proxy goes straight to its target.
        if (h && !h->IsAttached()) return nullptr;
        return proxy->GetRealWastage();
    }
    return node;
}

}  // namespace pw::quantity

namespace pw {

frond::parallel::IParallelNode* CDataTreeEx::GetParentWst(CStringW projectId,
                                                          frond::parallel::IParallelNode* node) {
    // Recorded before the null check, so a call with a null node is logged too.
    host::HostModel::Get().Record(L"GetParentWst", {projectId.str()}, {node});
    if (!node) return nullptr;
    for (auto* n = node->GetParent(); n; n = n->GetParent()) {
        int t = n->GetType();
        // A project item or bill ends the climb, so a consumption item above it is never answered.
        // Since the climb starts at the parent, the node itself is not answered either.
        if (t == eQuantityType::ProjectItem || t == eQuantityType::Bill) return nullptr;
        if (host::IsWastageType(t)) return n;
    }
    return nullptr;
}

void CDataTreeEx::GetChiWstLst(const wchar_t* projectId, frond::parallel::IParallelNode* node,
                               CVxList<frond::parallel::IParallelNode*>& out) {
    (void)projectId;
    if (!node) return;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        auto* c = node->GetChild(i);
        // The filter also rejects a null child, so only real nodes reach the list.
        if (common::filter::CFilterFun::WastageOrProxyFilter(c, nullptr)) out.Add(c);
    }
}

}  // namespace pw
