// The batch repairs of the after-paste notify: the frame-batch reset of pasted bill items and
// their amount in the one sub-project the user works in.
#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/service_locator.h"
#include "CPwAfterPasteCmdNotify.h"
#include "CmdPwQuantityItemModifyEvent.h"
#include "repair_writes.h"
#include "domain/batch_model.h"
#include "domain/new_cmd_by_id.h"
#include "domain/pw_toolkits.h"
#include "domain/quantity_amount_toolkit.h"
#include "domain/update_editor_toolkit.h"
#include "frond/modify_record.h"
#include "frond/node_views.h"
#include "frond/tree.h"
#include "services/pc_model.h"
#include "services/project_property.h"

namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using vxpw::FieldDouble;
using vxpw::FieldKey;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::CObject;
using ZjFrondEx::data::IParallelNodeEx;

namespace {

constexpr const wchar_t* kBatchModeKey = L"批次工程模式";
constexpr const wchar_t* kFrameBatchMode = L"框招批次清单";
constexpr const wchar_t* kIndustryBatchMode = L"行业批次清单";
constexpr const wchar_t* kQuantityItemModifyCmdId = L"pw.cmd.CQuantityItemModifyCmd";
constexpr const wchar_t* kContentLiteral = L"含量";
constexpr const wchar_t* kSubPrjAmountKey = L"子工程数量";

// The project's batch mode; "" without a property page.
CStringW BatchMode(const CStringW& projectId) {
    CStringW mode;
    if (auto* page = common::tool::GetPropPageBase(projectId))
        page->GetPropertyValue(kBatchModeKey, mode);
    return mode;
}

model::pc::IPcModel* BatchModel(const CStringW& projectId) {
    IPcModelService* service = vxpw::GetPcModelService();
    return service ? service->GetPcModel(projectId) : nullptr;
}

bool IsTypedBill(IParallelNode* node) {
    return dynamic_cast<IParallelNodeEx*>(node) && node->GetType() == NodeType::Bill;
}

bool SubProjectFilter(IParallelNode* node, void*) {
    return node && node->GetType() == NodeType::SubProject;
}

}  // namespace

void CPwAfterPasteCmdNotify::GetPcSubPrjIds(const wchar_t* projectId,
                                            CVxList<const wchar_t*>& ids) {
    IPcModelService* service = vxpw::GetPcModelService();
    IParallelNode* root = service ? service->GetPcRoot(projectId) : nullptr;
    if (!root) return;
    CVxList<IParallelNode*> subProjects;
    CDataTree::GetEnumerator(subProjects, root, &SubProjectFilter, nullptr, true);
    for (int i = 0; i < subProjects.GetCount(); ++i)
        if (auto* sub = dynamic_cast<model::pc::ISubProject*>(subProjects[i]))
            ids.Add(sub->GetSubProjectId());
}

void CPwAfterPasteCmdNotify::SetBatchAmount(model::pc::IValueTable* table, Node* bill,
                                            const wchar_t* subPrjId, const CObject& value) {
    const CStringW& amountKey = FieldKey(FieldNo::Amount);
    // A bill the paste made has a table of its own, enrolled and withdrawn with the paste; a
    // cover-paste target's table was there before and is given back by the nested undo.
    if (IsCreated(bill))
        table->SetValue(subPrjId, amountKey, value);
    else
        Repair(new vxpw::CBatchValuesCmd(table, subPrjId, amountKey, value));
}

void CPwAfterPasteCmdNotify::ResetQuantityItem(Node* bill) {
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(3, CStringW(), kContentLiteral));
    records.Add(ModifyDataValue(3, CVxPwCommToolkit::UpdateMultiFormula(CStringW(), CStringW()),
                                FieldKey(FieldNo::MultiFormula)));
    CmdPwQuantityItemModifyEvent event(bill, &records);
    // The host keeps the command it made; run directly, its writes to the pasted bill are taken
    // back and done again with the paste.
    if (CommandBase* command = common::cmd::GetNewCmdById(kQuantityItemModifyCmdId, &event))
        command->ExecuteCommand();
}

void CPwAfterPasteCmdNotify::ResetFrameBatchBills(NodeList& list) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    if (BatchMode(m_strProjectId) != kFrameBatchMode) return;
    model::pc::IPcModel* model = BatchModel(m_strProjectId);
    if (!model) return;
    CVxList<const wchar_t*> ids;
    GetPcSubPrjIds(m_strProjectId, ids);
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* node = list[i];
        if (!IsTypedBill(node)) continue;
        model::pc::IValueTable* table = model->GetValueTable(node);
        if (!table) continue;
        for (int k = 0; k < ids.GetCount(); ++k) SetBatchAmount(table, node, ids[k], CObject(0.0));
        ResetQuantityItem(node);
    }
}

void CPwAfterPasteCmdNotify::SetHyPcBillAmount(NodeList& list) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    if (BatchMode(m_strProjectId) != kIndustryBatchMode) return;
    model::pc::IPcModel* model = BatchModel(m_strProjectId);
    if (!model) return;
    IParallelNode* selected = CUpdateEditorToolkit::GetPrjListSelcetedNode();
    // A selection in another project names none of this project's sub-projects.
    if (!selected || m_strProjectId != selected->GetProjectId()) return;
    CVxList<const wchar_t*> ids;
    CQuantityAmountToolkit::GetSubPrjIdList(ids, selected);
    if (ids.GetCount() > 1) return;
    const CStringW& amountKey = FieldKey(FieldNo::Amount);
    CVxList<const wchar_t*> allIds;
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* node = list[i];
        if (!IsTypedBill(node)) continue;
        Write(node, kSubPrjAmountKey, CObject(L""));
        model::pc::IValueTable* table = model->GetValueTable(node);
        if (!table || ids.GetCount() == 0) continue;
        SetBatchAmount(table, node, ids[0], CObject(FieldDouble(node, amountKey)));
        // A cover-paste target keeps its amounts in the other sub-projects: its own amount,
        // content and formula become their sum, as an amount change in one sub-project makes
        // them. A bill the paste made holds no other amount.
        if (IsCreated(node)) continue;
        if (allIds.GetCount() == 0) GetPcSubPrjIds(m_strProjectId, allIds);
        double sum = 0;
        bool others = false;
        for (int k = 0; k < allIds.GetCount(); ++k) {
            const CObject* value = table->GetValue(allIds[k], amountKey);
            if (!value) continue;
            sum += value->ToDouble();
            others |= CStringW(allIds[k]) != CStringW(ids[0]);
        }
        if (others) CQuantityAmountToolkit::UpdateFormula(node, sum);
    }
}
