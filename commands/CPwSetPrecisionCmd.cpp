/*
 * Walks the bills of a batch-cost project and corrects each sub-project amount that its precision
 * would change. ExecuteCommand gathers services, bills and sub-project ids first, and RoundBill
 * then either recomputes a lone sub-project's amount from the bill's formula or rounds the stored
 * amounts one by one. Both ways compare with the batch model's current value and end in a nested
 * command on m_subCmdMgr, which is the only record ExecuteUndo works from. The project id must be
 * set before execution, since the page, the services and the model are all looked up with it.
 */
#include "CPwSetPrecisionCmd.h"

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "../notify/repair_writes.h"
#include "domain/bill_detailed_modify.h"
#include "domain/pw_toolkits.h"
#include "domain/quantity.h"
#include "domain/quantity_amount_toolkit.h"
#include "frond/convert.h"
#include "frond/enums.h"
#include "frond/exception.h"
#include "frond/node_views.h"
#include "frond/share_ptr.h"
#include "frond/tree.h"
#include "services/pc_model.h"
#include "services/precision.h"
#include "services/project_items.h"
#include "services/project_property.h"
#include "solvane/extension.h"

VXPW_REGISTER_CLASS(CPwSetPrecisionCmd, vxpw::keys::kSetPrecisionCmdExt);

using common::filter::CFilterFun;
using frond::commkit::CStringToolkit;
using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::CObject;
namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

namespace {

constexpr const wchar_t* kPluginTypeProperty = L"插件类型";
constexpr const wchar_t* kBatchCostValue = L"批次造价";
// Key of the host class that ModifyAmount creates. If it cannot be resolved, the change is skipped
// without a message.
constexpr const wchar_t* kBillDetailedModifyKey = L"solvane.cmd.pc.BillDetailedModifyCmd";

// The stored amount as a number; 0.0 when there is none.
double StoredAmount(model::pc::IValueTable* table, const wchar_t* subPrjId) {
    // A missing value and a stored zero look the same to the callers, so a recomputed amount of 5
    // is written in both cases with 0 as its old value.
    CObject* value = table->GetValue(subPrjId, FieldKey(FieldNo::Amount));
    return value ? value->ToDouble() : 0.0;
}

// Uses the same comparison and last argument as the old-against-new checks below, so "zero" and
// "unchanged" are judged alike.
bool IsZero(double value) {
    return DataConvert::FloatEqual(value, 0.0, -1);
}

// A new object of the host class registered under the key; empty when the platform has no
// extension configuration, no such class, or the creation failed.
frond::share_ptr<sof::framework::IObject> CreateHostObject(const wchar_t* key) {
    rcp::core::InternalPlatform* platform = rcp::core::InternalPlatform::getDefault();
    rcp::core::ExtensionConfiguration* configuration =
        platform ? platform->getExtensionConfiguration() : nullptr;
    if (!configuration) return {};
    try {
        // Both exception kinds are turned into an empty result, so one failed creation costs one
        // change and the loop over the bills goes on.
        return configuration->CreateClassObject(key);
    } catch (const frond::ExpParam&) {
        return {};
    } catch (const frond::Exception&) {
        return {};
    }
}

}  // namespace

CPwSetPrecisionCmd::CPwSetPrecisionCmd() : m_subCmdMgr(nullptr, -1) {}

CPwSetPrecisionCmd::~CPwSetPrecisionCmd() = default;

// Null covers both a project without a property page and one of another plugin type;
// ExecuteCommand treats the two alike and does nothing.
model::property::IPropertyPageBase* CPwSetPrecisionCmd::BatchCostPage() const {
    model::property::IPropertyPageBase* page = common::tool::GetPropPageBase(m_strProjectId);
    if (!page) return nullptr;
    CStringW pluginType;
    page->GetPropertyValue(kPluginTypeProperty, pluginType);
    return DataConvert::StringEqual(pluginType, kBatchCostValue) ? page : nullptr;
}

void CPwSetPrecisionCmd::ExecuteCommand() {
    model::property::IPropertyPageBase* page = BatchCostPage();
    if (!page) return;
    IPrecisionMgrService* precision = vxpw::GetPrecisionMgrService();
    IProjectItemsMgrService* items = vxpw::GetProjectItemsMgrService();
    IPcModelService* batch = vxpw::GetPcModelService();
    if (!precision || !items || !batch) return;
    // The result serves only as a precondition; the decimal places are asked for bill by bill in
    // RoundBill.
    if (!precision->GetPrjPrecision(m_strProjectId)) return;
    IParallelNode* root = items->GetItemRoot(m_strProjectId);
    if (!root || root->GetChildCount() == 0) return;
    CVxList<IParallelNode*> bills;
    // The bills are collected into a list before the first amount changes, so the nested commands
    // do not run in the middle of a tree walk.
    CDataTree::GetEnumerator(bills, root, CFilterFun::BillNodeFilter, nullptr, true);
    if (bills.GetCount() == 0) return;
    CVxList<const wchar_t*> subPrjIds;
    CQuantityAmountToolkit::GetAllPcSubPrjIdList(subPrjIds, m_strProjectId);
    if (subPrjIds.GetCount() == 0) return;
    model::pc::IPcModel* model = batch->GetPcModel(m_strProjectId);
    if (!model) return;
    const bool hyPcBill = CVxPwModelToolkit::IsHyPcBillPrj(page);
    for (int i = 0; i < bills.GetCount(); ++i)
        RoundBill(bills.GetAt(i), precision, model, subPrjIds, hyPcBill);
}

void CPwSetPrecisionCmd::RoundBill(Node* bill, IPrecisionMgrService* precision,
                                   model::pc::IPcModel* model,
                                   const CVxList<const wchar_t*>& subPrjIds, bool hyPcBill) {
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(bill)) return;
    if (bill->GetType() != NodeType::Bill) return;
    CStringW unit = FieldText(bill, FieldKey(FieldNo::Unit));
    // The places depend on the node type and the unit as well as the project, so two bills of one
    // project can be rounded differently.
    int decimals = precision->GetPrecision(
        m_strProjectId, ZjFrondEx::Enum::eQuantityType2Text(bill->GetType()), unit);
    model::pc::IValueTable* table = model->GetValueTable(bill);
    if (!table) return;
    CStringW onlySubPrjId;
    // Only the result 1 makes onlySubPrjId usable; every other result rounds the amounts of all
    // listed sub-projects.
    if (table->GetOnlySubPrjId(FieldKey(FieldNo::Amount), onlySubPrjId) == 1)
        RecomputeOnlySubProject(bill, table, onlySubPrjId, decimals, hyPcBill);
    else
        RoundSubProjects(bill, table, subPrjIds, decimals);
}

// The amount of an item that one sub-project holds follows the item's own formula and content;
// an item whose formula gives nothing keeps that amount, brought to the precision as any stored
// batch amount is.
void CPwSetPrecisionCmd::RecomputeOnlySubProject(Node* bill, model::pc::IValueTable* table,
                                                 const CStringW& subPrjId, int decimals,
                                                 bool hyPcBill) {
    double amount = 0.0;
    const CStringW failure =
        common::tool::CalcWastageAmount(FieldText(bill, FieldKey(FieldNo::Formula)),
                                        FieldText(bill, FieldKey(FieldNo::Content)), bill, amount);
    // A non-empty text means the calculation failed and amount must not be used. The list below
    // borrows the character pointer of subPrjId, which stays valid for the duration of the call.
    if (!failure.IsEmpty()) {
        const wchar_t* id = subPrjId;
        RoundSubProjects(bill, table, CVxList<const wchar_t*>{id}, decimals);
        return;
    }
    double rounded = DataConvert::FloatRound2(amount, decimals);
    // A result that rounds to zero is not written, so the stored amount stays.
    if (IsZero(rounded)) return;
    double old = StoredAmount(table, subPrjId);
    // An amount that already reads so needs neither a store nor a command.
    if (DataConvert::FloatEqual(rounded, old, -1)) return;
    if (hyPcBill)
        // Stored straight into the batch model, but as a nested write of this command, so that
        // its undo gives back exactly what was stored (or that nothing was).
        m_subCmdMgr.Execute(
            new vxpw::CBatchValuesCmd(table, subPrjId, FieldKey(FieldNo::Amount), CObject(rounded)),
            true, false);
    else
        ModifyAmount(bill, subPrjId, rounded, old);
}

void CPwSetPrecisionCmd::RoundSubProjects(Node* bill, model::pc::IValueTable* table,
                                          const CVxList<const wchar_t*>& subPrjIds, int decimals) {
    for (int i = 0; i < subPrjIds.GetCount(); ++i) {
        const wchar_t* subPrjId = subPrjIds.GetAt(i);
        double old = StoredAmount(table, subPrjId);
        double rounded = DataConvert::FloatRound2(old, decimals);
        // With 2 decimals, a stored 12.346 becomes 12.35 and is written, 12.35 is skipped as
        // unchanged, and 0.004 rounds to zero and keeps its stored value. A sub-project without an
        // amount reads as 0 and is skipped too.
        if (IsZero(rounded) || DataConvert::FloatEqual(rounded, old, -1)) continue;
        ModifyAmount(bill, subPrjId, rounded, old);
    }
}

void CPwSetPrecisionCmd::ModifyAmount(Node* bill, const wchar_t* subPrjId, double newValue,
                                      double oldValue) {
    frond::share_ptr<sof::framework::IObject> object = CreateHostObject(kBillDetailedModifyKey);
    frond::share_ptr<ZjFrondEx::cmd::CommandBaseEx> command =
        frond::dynamic_pointer_cast<ZjFrondEx::cmd::CommandBaseEx>(object);
    // Leaves command as the only local holder before release() gives up the pointer below.
    object.reset();
    if (!command) return;
    // The parameter object is reached through the command and has to be filled before Execute runs
    // it. Both amounts travel as text.
    auto* param = dynamic_cast<CBillDetailedModifyCmdParam*>(command->GetParameter());
    if (!param) return;
    param->node = bill;
    param->subPrjId = subPrjId;
    param->newValue = CStringToolkit::DblToStr(newValue);
    param->oldValue = CStringToolkit::DblToStr(oldValue);
    // The sub-command manager owns the command from here on.
    ZjFrondEx::cmd::CommandBaseEx* owned = command.release();
    if (!owned) return;
    m_subCmdMgr.Execute(owned, true, false);
}

// Relies on UndoLast lowering the count each time, which ends the loop. With nothing nested, as
// after a run that changed no amount, it does nothing.
void CPwSetPrecisionCmd::ExecuteUndo() {
    while (m_subCmdMgr.GetCount() > 0) m_subCmdMgr.UndoLast(false);
}
