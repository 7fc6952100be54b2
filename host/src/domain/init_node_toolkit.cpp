/*
 * Answers two questions by substring search: whether a transport class mentions equipment, and
 * whether an item lies under an overhead or cable line. Both calls are logged.
 */
#include "domain/init_node_toolkit.h"

#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/node_types.h"

using frond::parallel::IParallelNode;

namespace {

bool NamesOverheadOrCableLine(const CStringW& lineText) {
    return lineText.Find(L"架空") >= 0 || lineText.Find(L"电缆") >= 0;
}

}  // namespace

bool CInitNodeToolkit::IsSetSbMaterial(const CStringW& transportClass) {
    host::HostModel::Get().Record(L"IsSetSbMaterial", {transportClass.str()});
    return transportClass.Find(L"设备") >= 0;
}

bool CInitNodeToolkit::IsUnderJKDLItem(model::quantity::IWastage* item) {
    host::HostModel::Get().Record(L"IsUnderJKDLItem", {}, {item});
    // The search starts at the parent, so the item's own field 78 is not read; a null item gives
    // false. Ancestors that are not project items are passed over.
    for (IParallelNode* n = item ? item->GetParent() : nullptr; n; n = n->GetParent())
        if (n->GetType() == eQuantityType::ProjectItem &&
            NamesOverheadOrCableLine(host::FieldText(n, host::FieldKey(78))))
            return true;
    return false;
}
