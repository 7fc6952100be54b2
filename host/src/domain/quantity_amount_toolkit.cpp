/*
 * Collects sub-project ids from the batch model and writes totals back into bills. Setting a total
 * touches three fields that must agree: amount (6), content (8) and formula (7), with the content
 * scaled so that the default formula gives the total again. One UpdateFormula overload writes the
 * fields directly, the other sends them through a command manager so that they can be undone.
 */
#include "domain/quantity_amount_toolkit.h"

#include "domain/cost_toolkit.h"
#include "domain/quantity.h"
#include "frond/modify_cmd.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

namespace {

const CStringW& Key(int n) {
    return host::FieldKey(n);
}

void AppendSubProjectId(CVxList<const wchar_t*>& out, IParallelNode* node) {
    // Nodes that do not implement ISubProject fail the cast and add nothing.
    if (auto* sub = dynamic_cast<model::pc::ISubProject*>(node)) out.Add(sub->GetSubProjectId());
}

// The content that makes the bill's root formula give the total: total x the unit's factor.
CStringW ContentOfTotal(IParallelNode* bill, double total) {
    // Reverses the division in the root formula: with unit "10m3" and total 5 the content becomes
    // 50, and 50/10 gives 5 again. Units with no leading number above 1 use factor 1.
    const double f = _wtof(host::FieldText(bill, Key(5)));
    return host::NumberText(total * (f > 1 ? f : 1));
}

IParallelNode* NearestBill(IParallelNode* node) {
    // The search upwards starts at the parent, so a node that is itself a bill has to be caught
    // here.
    if (node && node->GetType() == eQuantityType::Bill) return node;
    return CToolKit::GetParentBillNode(node);
}

}  // namespace

void CQuantityAmountToolkit::GetAllPcSubPrjIdList(CVxList<const wchar_t*>& out,
                                                  const wchar_t* projectId) {
    host::PcModel* model = host::FindBatchModel(projectId);
    if (!model) return;
    for (IParallelNode* sub : model->SubProjects()) AppendSubProjectId(out, sub);
}

// A sub-project yields its own id, a batch root those of the sub-projects below it, and other node
// types leave out unchanged.
void CQuantityAmountToolkit::GetSubPrjIdList(CVxList<const wchar_t*>& out, IParallelNode* node) {
    if (!node) return;
    if (node->GetType() == eQuantityType::SubProject) {
        AppendSubProjectId(out, node);
        return;
    }
    if (node->GetType() != eQuantityType::BatchRoot) return;
    host::WalkBelow(node, [&](IParallelNode* n) {
        if (n->GetType() == eQuantityType::SubProject) AppendSubProjectId(out, n);
        return true;
    });
}

CStringW CQuantityAmountToolkit::GetSubProjectId(IParallelNode* node) {
    IParallelNode* bill = NearestBill(node);
    host::PcModel* model = bill ? host::FindBatchModel(bill->GetProjectId()) : nullptr;
    model::pc::IValueTable* table = model ? model->GetValueTable(bill) : nullptr;
    CStringW id;
    // An id is returned only if the table reports exactly one for field 6; no bill, model or table
    // also gives empty text.
    if (!table || table->GetOnlySubPrjId(Key(6), id) != 1) return CStringW();
    return id;
}

void CQuantityAmountToolkit::UpdateFormula(IParallelNode* bill, double& total) {
    host::HostModel::Get().Record(L"UpdateFormula", {host::NumberText(total).str()}, {bill});
    if (!bill) return;
    bill->SetFieldValue(Key(6), CObject(total));
    // Written before the formula, since UpdateRootNodeFormula reads field 8 when the node is not
    // of type Bill.
    bill->SetFieldValue(Key(8), CObject(ContentOfTotal(bill, total)));
    bill->SetFieldValue(Key(7), CObject(common::tool::UpdateRootNodeFormula(bill, true)));
}

void CQuantityAmountToolkit::UpdateFormula(IParallelNode* bill, double& total,
                                           frond::commkit::CommandManager* mgr) {
    host::HostModel::Get().Record(L"UpdateFormula(mgr)", {host::NumberText(total).str()}, {bill});
    if (!bill || !mgr) return;
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(2, host::NumberText(total), Key(6)));
    records.Add(ModifyDataValue(3, ContentOfTotal(bill, total), Key(8)));
    records.Add(ModifyDataValue(3, common::tool::UpdateRootNodeFormula(bill, true), Key(7)));
    // The three records travel in one command, so a single undo takes them back together.
    mgr->Execute(new ZjFrondEx::cmd::CModifyCmd(bill, records), true, false);
}

// Writes the given value, zero or not, to the amount and as text to the formula; field 8 keeps its
// content.
void CQuantityAmountToolkit::SetBillAmountZero(IParallelNode* bill, double value) {
    host::HostModel::Get().Record(L"SetBillAmountZero", {host::NumberText(value).str()}, {bill});
    if (!bill) return;
    bill->SetFieldValue(Key(6), CObject(value));
    bill->SetFieldValue(Key(7), CObject(host::NumberText(value)));
}
