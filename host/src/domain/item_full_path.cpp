/*
 * Joins the names from the topmost enclosing project item down to the node with "/".
 */
#include "domain/prj_param_toolkit.h"

#include <vector>

#include "standin/field_reads.h"
#include "standin/model.h"
#include "standin/node_types.h"

using frond::parallel::IParallelNode;

CStringW CPrjParamToolkit::GetItemFullPath(IParallelNode* node) {
    host::HostModel::Get().Record(L"GetItemFullPath", {}, {node});
    if (!node) return CStringW();
    // The node and its enclosing nodes up to the topmost project item, through former parents.
    std::vector<IParallelNode*> chain{node};
    // Stays 0 when no project item encloses the node, and the path is then just its own name.
    size_t top = 0;
    for (IParallelNode* n = node->GetParent(); n; n = n->GetParent()) {
        chain.push_back(n);
        if (n->GetType() == eQuantityType::ProjectItem) top = chain.size() - 1;
    }
    CStringW path;
    // Counts down from top: for a chain of node, bill, item, top is 2 and the path reads
    // item/bill/node.
    for (size_t i = top + 1; i-- > 0;) {
        path += host::FieldText(chain[i], L"名称");
        if (i > 0) path += L"/";
    }
    return path;
}
