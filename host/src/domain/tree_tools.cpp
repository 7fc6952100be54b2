#include "domain/tree_tools.h"

#include "frond/node_views.h"
#include "frond/tree.h"
#include "standin/model.h"
#include "standin/node_types.h"

using frond::parallel::IParallelNode;

namespace common::tool {

namespace {

// The root a node's parent chain ends at (the node itself when it has no parent).
IParallelNode* TopOf(IParallelNode* node) {
    while (IParallelNode* parent = node->GetParent()) node = parent;
    return node;
}

// Which proxies answer first: a consumption-item proxy (516) in the item tree, then one on the
// scheme side (513, 517, or a 516 in the scheme tree), then a batch-tree proxy.
int Preference(host::HostModel& model, host::HostNode* proxy) {
    IParallelNode* top = TopOf(proxy);
    host::HostProject* project = model.FindProject(proxy->GetProjectId());
    const bool inItemTree = project && top == project->itemRoot;
    if (proxy->GetType() == eQuantityType::WastageProxy && inItemTree) return 0;
    if (project && top == project->batchRoot) return 2;
    return 1;
}

}  // namespace

IParallelNode* GetProxy(const wchar_t* projectId, IParallelNode* node) {
    if (!node) return nullptr;
    std::wstring id = projectId ? projectId : L"";
    host::HostNode* best = nullptr;
    int bestRank = 3;
    host::HostModel& model = host::HostModel::Get();
    for (host::HostNode* proxy : model.ProxiesOf(node)) {
        if (!proxy->IsAttached()) continue;
        if (!id.empty() && id != proxy->GetProjectId()) continue;
        const int rank = Preference(model, proxy);
        if (rank < bestRank) {
            best = proxy;
            bestRank = rank;
        }
        if (bestRank == 0) break;
    }
    return best;
}

}  // namespace common::tool

namespace pw::quantity {

frond::parallel::IParallelNode* GetRealNode(frond::parallel::IParallelNode* node) {
    if (!node) return nullptr;
    if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node)) {
        // A detached proxy answers null rather than the node it stands for; a proxy that is no
        // HostNode skips this test.
        auto* h = dynamic_cast<host::HostNode*>(node);
        if (h && !h->IsAttached()) return nullptr;
        return proxy->GetRealWastage();
    }
    return node;
}

}  // namespace pw::quantity

namespace pw {

frond::parallel::IParallelNode* CDataTreeEx::GetParentWst(CStringW projectId,
                                                          frond::parallel::IParallelNode* node) {
    host::HostModel::Get().Record(L"GetParentWst", {projectId.str()}, {node});
    if (!node) return nullptr;
    for (auto* n = node->GetParent(); n; n = n->GetParent()) {
        int t = n->GetType();
        // A project item or bill ends the climb, so a consumption node above that boundary is not
        // reported.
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
        if (common::filter::CFilterFun::WastageOrProxyFilter(c, nullptr)) out.Add(c);
    }
}

}  // namespace pw
