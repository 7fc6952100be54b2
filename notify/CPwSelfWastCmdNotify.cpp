#include "CPwSelfWastCmdNotify.h"

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "added_item_defaults.h"
#include "domain/pw_toolkits.h"
#include "domain/quantity_amount_toolkit.h"
#include "frond/list.h"
#include "frond/object.h"
#include "frond/revise_event.h"
#include "frond/tree.h"
#include "services/project_items.h"

VXPW_REGISTER_CLASS(CPwSelfWastCmdNotify, vxpw::keys::kSelfWastNotify);

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::data::CObject;
namespace FieldNo = vxpw::FieldNo;

namespace {

// Whether a bill of the project other than the given one has the full code.
bool FullCodeTaken(const CStringW& projectId, IParallelNode* self, const CStringW& code) {
    IProjectItemsMgrService* service = vxpw::GetProjectItemsMgrService();
    IParallelNode* root = service ? service->GetItemRoot(projectId) : nullptr;
    // Without a service or an item tree there is nothing to compare with, so the code counts as
    // free and the bill keeps it.
    if (!root) return false;
    CVxList<IParallelNode*> bills;
    ZjFrondEx::commkit::CDataTree::GetEnumerator(
        bills, root, &common::filter::CFilterFun::BillNodeFilter, nullptr, true);
    for (int i = 0; i < bills.GetCount(); ++i) {
        IParallelNode* other = bills.GetAt(i);
        // The caller has already written the code into the bill's own full code, so without this
        // skip the bill would clash with itself.
        if (other == self || !dynamic_cast<model::quantity::IBillNode*>(other)) continue;
        if (FieldText(other, FieldKey(FieldNo::FullCode)) == code) return true;
    }
    return false;
}

// The bill takes its code as full code; when another bill of its project has that full code, the
// host makes a new one, which then becomes the bill's code as well (when it could make one).
void TakeCodeAsFullCode(model::quantity::IBillNode* bill) {
    IParallelNode* node = bill;
    node->SetFieldValue(FieldKey(FieldNo::FullCode),
                        CObject(FieldText(node, FieldKey(FieldNo::Code))));
    CStringW projectId = node->GetProjectId();
    if (!FullCodeTaken(projectId, node, FieldText(node, FieldKey(FieldNo::Code)))) return;
    CVxPwModelToolkit::SetFullCode(bill, projectId);
    // With every number of the code taken the host leaves the bill without a full code (and
    // tells the user): the bill keeps the code it was given.
    CStringW full = FieldText(node, FieldKey(FieldNo::FullCode));
    if (!full.IsEmpty()) node->SetFieldValue(FieldKey(FieldNo::Code), CObject(full));
}

}  // namespace

void CPwSelfWastCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (NoProject() || !cmd) return;
    CStringW id = cmd->GetCommandId();
    if (id == vxpw::kAddSelfDefineCmdId) {
        IParallelNode* node = vxpw::FocusNodeOf(cmd);
        vxpw::SetSupplierFlags(node);
        SetBillDefaults(node);
        vxpw::SetRationCoefficients(node);
    } else if (id == vxpw::kAddSchemeWastCmdId) {
        SetSchemeItemDefaults(cmd);
    }
}

void CPwSelfWastCmdNotify::SetBillDefaults(IParallelNode* node) {
    auto* bill = dynamic_cast<model::quantity::IBillNode*>(node);
    if (!bill) return;
    // This comes before the rule checks, so the amount is zeroed even when no full code is
    // assigned.
    CQuantityAmountToolkit::SetBillAmountZero(node, 0.0);
    int digits = 3;
    // The value -1 means no rule; it stands unless the call below replaces it, and then the full
    // code is left alone.
    int rule = -1;
    CVxPwModelToolkit::GetBillCodeMaxCount(m_strProjectId, digits, rule);
    if (rule == -1) return;
    // A full code that is already present is kept, and only an empty one is filled.
    if (!FieldText(node, FieldKey(FieldNo::FullCode)).IsEmpty()) return;
    TakeCodeAsFullCode(bill);
}

void CPwSelfWastCmdNotify::SetSchemeItemDefaults(CommandBase* cmd) {
    auto* event = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(cmd);
    // A command that is no revise event passes this check; only an event reporting an undo stops
    // here.
    if (event && event->isUndo()) return;
    IParallelNode* node = vxpw::FocusNodeOf(cmd);
    if (!node || node->GetType() != vxpw::NodeType::OtherCost) return;
    if (!CVxPwModelToolkit::IsHyPcBillPrj(m_strProjectId)) return;
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return;
    // Content is stored as the text "0", while the amount below is stored as a number.
    node->SetFieldValue(FieldKey(FieldNo::Content), CObject(L"0"));
    node->SetFieldValue(FieldKey(FieldNo::Amount), CObject(0.0));
    node->SetFieldValue(FieldKey(FieldNo::MultiFormula),
                        CObject(CVxPwCommToolkit::UpdateMultiFormula(L"0", L"0")));
}
