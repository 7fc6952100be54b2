#include "standin/bill_detailed_modify_cmd.h"

#include "services/pc_model.h"
#include "standin/batch_model.h"
#include "standin/key_text.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::data::CObject;

namespace host {

namespace {

model::pc::IValueTable* TableOf(IParallelNode* bill) {
    model::pc::IPcModel* model =
        bill ? BatchModelService().GetPcModel(bill->GetProjectId()) : nullptr;
    return model ? model->GetValueTable(bill) : nullptr;
}

}  // namespace

CBillDetailedModifyCmd::CBillDetailedModifyCmd() : ReviseEventBase(2, this) {
    m_strCommandId = kBillDetailedModifyCmdKey;
    m_strTitle = L"修改";
    SetParameter(new CBillDetailedModifyCmdParam());
}

CBillDetailedModifyCmdParam* CBillDetailedModifyCmd::Param() {
    return static_cast<CBillDetailedModifyCmdParam*>(GetParameter());
}

IParallelNode* CBillDetailedModifyCmd::GetFocusNode() {
    return Param()->node;
}

void CBillDetailedModifyCmd::ExecuteCommand() {
    CBillDetailedModifyCmdParam* p = Param();
    HostModel::Get().Record(L"BillDetailedModifyCmd",
                            {p->subPrjId.str(), p->newValue.str(), p->oldValue.str()}, {p->node});
    // Assigned before the check, so a run that finds no table also leaves undo with nothing to do.
    m_pTable = TableOf(p->node);
    if (!m_pTable) return;
    SetEventNode(p->node);
    SetDealNodes({p->node});
    m_strSubPrjId = p->subPrjId;
    const CStringW& key = FieldKey(6);
    CObject* held = m_pTable->GetValue(m_strSubPrjId, key);
    m_bHadValue = held != nullptr;
    // Keeps a copy taken before SetValue replaces the held value; undo writes this object back
    // rather than the parameter's old text.
    if (held) m_oldValue = *held;
    // _wtof yields 0 for text that does not start with a number.
    m_pTable->SetValue(m_strSubPrjId, key, CObject(_wtof(p->newValue)));
}

void CBillDetailedModifyCmd::ExecuteUndo() {
    if (!m_pTable) return;
    if (m_bHadValue)
        m_pTable->SetValue(m_strSubPrjId, FieldKey(6), m_oldValue);
    else
        m_pTable->RemoveValue(m_strSubPrjId, FieldKey(6));
    // The table stays known: an undo that a failure later in the run rolls back is undone
    // again from the same state.
}

}  // namespace host
