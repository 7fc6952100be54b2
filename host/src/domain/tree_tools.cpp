#include "domain/tree_tools.h"

#include "frond/node_views.h"
#include "frond/tree.h"
#include "standin/model.h"
#include "standin/node_types.h"

using frond::parallel::IParallelNode;

namespace common::tool {

IParallelNode* GetProxy(const wchar_t* projectId, IParallelNode* node) {
    if (!node) return nullptr;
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
