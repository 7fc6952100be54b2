/*
 * Fills in field values on nodes that add commands have created. An observer takes the node from
 * the command and passes it to the setters, which check class and type themselves and leave other
 * nodes alone. A null node is therefore accepted too: its cast gives null, and GetType is not
 * reached.
 */
#include "added_item_defaults.h"

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "frond/node_views.h"
#include "frond/object.h"

namespace vxpw {

namespace {

constexpr const wchar_t* kSupplierKey = L"供货方";
constexpr const wchar_t* kOwnerSupplied = L"甲供";
constexpr const wchar_t* kUnloadingKey = L"卸车";
constexpr const wchar_t* kCustodyKey = L"保管";

}  // namespace

frond::parallel::IParallelNode* FocusNodeOf(frond::commkit::CommandBase* cmd) {
    auto* command = dynamic_cast<ZjFrondEx::cmd::CommandBaseEx*>(cmd);
    return command ? command->GetFocusNode() : nullptr;
}

void SetSupplierFlags(frond::parallel::IParallelNode* node) {
    if (!dynamic_cast<model::quantity::IWastage*>(node) || node->GetType() != NodeType::Wastage)
        return;
    // The text must match exactly; "甲供" gives 1 and any other text 0.
    int flag = FieldText(node, kSupplierKey) == kOwnerSupplied ? 1 : 0;
    node->SetFieldValue(kUnloadingKey, ZjFrondEx::data::CObject(flag));
    node->SetFieldValue(kCustodyKey, ZjFrondEx::data::CObject(flag));
}

void SetRationCoefficients(frond::parallel::IParallelNode* node) {
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node) ||
        node->GetType() != NodeType::Ration)
        return;
    // Written as doubles, unlike the integer flags above.
    node->SetFieldValue(FieldKey(FieldNo::RationCoefficient), ZjFrondEx::data::CObject(1.0));
    node->SetFieldValue(FieldKey(FieldNo::TaxCoefficient), ZjFrondEx::data::CObject(1.0));
}

}  // namespace vxpw
