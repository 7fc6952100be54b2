#include "CBillAmountModifyCmd.h"

#include <cmath>
#include <cwctype>
#include <utility>
#include <vector>

#include "CSchemeItemModifyCmd.h"
#include "formula_errors.h"
#include "sub_prj_amount_text.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/service_locator.h"
#include "domain/quantity.h"
#include "domain/quantity_amount_toolkit.h"
#include "frond/convert.h"
#include "frond/formula.h"
#include "frond/node_views.h"

using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using vxpw::FieldKey;
using vxpw::NumberText;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;
namespace FieldNo = vxpw::FieldNo;

namespace {

// The cast also yields null for a null node, so this doubles as the null check.
bool HasTypedAccess(IParallelNode* node) {
    return dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node) != nullptr;
}

// The numeric factor of an amount text: the number it starts with, 0 when none.
double Factor(const CStringW& text) {
    // "100m" gives 100 and plain "m" gives 0, so 0 here means that the unit has no factor.
    return _wtof(text);
}

// A unit split into its leading number and what follows it: "100m" is 100 and "m", "m" is 1
// and "m" (a unit without a number counts once), " 0.5 kg" is 0.5 and "kg". The number is
// plain decimal digits with at most one point; blanks around it do not count.
struct UnitParts {
    double number = 1;
    CStringW rest;
};

UnitParts SplitUnit(const CStringW& unit) {
    CStringW text = unit;
    text.Trim();
    int at = 0;
    bool digits = false, point = false;
    for (; at < text.GetLength(); ++at) {
        const wchar_t c = text.GetAt(at);
        if (std::iswdigit(c)) {
            digits = true;
        } else if (c == L'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    UnitParts parts;
    if (digits)
        parts.number = _wtof(text.Left(at));  // digits and one point at most: no sign, exponent
    else
        at = 0;  // a lone point belongs to the rest
    parts.rest = text.Mid(at);
    parts.rest.TrimLeft();
    return parts;
}

bool IsUsableFactor(double factor) {
    return std::isfinite(factor) && factor > 0 && !DataConvert::FloatEqual(factor, 0, -1);
}

// Whether the amounts follow a change between the two units: only when the units differ by
// their leading number alone (100m and m, 10kg and kg). Between other units (100m and km, t and
// m) no factor is known, and the amounts stay as they are; so they do when the numbers are the
// same, or one is 0.
bool DifferOnlyByLeadingNumber(const CStringW& from, const CStringW& to) {
    const UnitParts a = SplitUnit(from), b = SplitUnit(to);
    return a.rest == b.rest && a.number != b.number && IsUsableFactor(a.number) &&
           IsUsableFactor(b.number);
}

// The amount a quantity formula text gives: "" counts 0, a constant expression ("2*3") its value.
// A text that does not evaluate to a number is refused with a box: the command is abandoned,
// so that the host reports it failed and keeps nothing to undo.
double AmountOfText(const CStringW& text) {
    if (text.IsEmpty()) return 0;
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(text)) vxpw::AbandonWithBox(L"%s，请重新编辑！", calc.GetLastError());
    CVxList<CStringW> variables;
    if (calc.GetVariableList(variables) > 0)
        vxpw::AbandonWithBox(L"变量“%s”无法识别，请重新编辑！", variables[0]);
    double amount = 0;
    if (!calc.CalculateAnalyse(amount))
        vxpw::AbandonWithBox(L"%s，请重新编辑！", calc.GetLastError());
    return amount;
}

}  // namespace

CBillAmountModifyCmd::CBillAmountModifyCmd(IParallelNode* bill,
                                           const CVxList<const wchar_t*>& subPrjIds,
                                           const ModifyDataValue& modify, bool updateFormula)
    : CModifyCmd(bill, modify),
      m_pBill(bill),
      m_pPcModelService(vxpw::GetPcModelService()),
      m_subPrjIds(subPrjIds),
      m_modify(modify),
      m_subCmdMgr(nullptr, -1) {
    // Without typed access the project id stays empty and the update-formula flag stays false,
    // whatever the caller passed.
    if (HasTypedAccess(bill)) {
        m_strProjectId = bill->GetProjectId();
        m_bUpdateFormula = updateFormula;
    }
}

CBillAmountModifyCmd::~CBillAmountModifyCmd() = default;

void CBillAmountModifyCmd::ExecuteCommand() {
    m_savedValues.clear();
    m_savedIds.clear();
    if (m_modify.key == FieldKey(FieldNo::Unit))
        ModifyUnit();
    else if (m_modify.key == FieldKey(FieldNo::Formula))
        ModifyAmount();
}

// The key is fixed at construction, so undo takes the branch that matches the one execution took.
void CBillAmountModifyCmd::ExecuteUndo() {
    if (m_modify.key == FieldKey(FieldNo::Unit))
        UndoModifyUnit();
    else if (m_modify.key == FieldKey(FieldNo::Formula))
        UndoModifyAmount();
}

model::pc::IPcModel* CBillAmountModifyCmd::PcModel() {
    return m_pPcModelService ? m_pPcModelService->GetPcModel(m_strProjectId) : nullptr;
}

model::pc::IValueTable* CBillAmountModifyCmd::ValueTable() {
    model::pc::IPcModel* model = PcModel();
    return model ? model->GetValueTable(m_pBill) : nullptr;
}

CVxList<const wchar_t*> CBillAmountModifyCmd::AllSubPrjIds() {
    CVxList<const wchar_t*> ids;
    CQuantityAmountToolkit::GetAllPcSubPrjIdList(ids, m_strProjectId);
    return ids;
}

// Keeps the old value only on the first write to a sub-project. If an amount goes from 5 to 3 and
// then to 7, the saved value stays 5, which is what undo needs.
void CBillAmountModifyCmd::WriteValue(model::pc::IValueTable* table, const wchar_t* subPrjId,
                                      const CObject& value) {
    const CStringW& key = FieldKey(FieldNo::Amount);
    if (m_savedIds.insert(subPrjId).second) {
        const CObject* old = table->GetValue(subPrjId, key);
        // The old value is copied before SetValue runs, and the flag tells a missing value from a
        // stored one, so that undo can remove the entry instead of leaving an empty value.
        m_savedValues.push_back({subPrjId, old != nullptr, old ? *old : CObject()});
    }
    table->SetValue(subPrjId, key, value);
}

void CBillAmountModifyCmd::RestoreValues() {
    model::pc::IValueTable* table = ValueTable();
    for (auto it = m_savedValues.rbegin(); table && it != m_savedValues.rend(); ++it) {
        if (it->had)
            table->SetValue(it->subPrjId, FieldKey(FieldNo::Amount), it->value);
        else
            table->RemoveValue(it->subPrjId, FieldKey(FieldNo::Amount));
    }
    // What was saved stays for an undo that a failure later in the run rolls back and that
    // runs again; the next execution saves anew.
}

// The loop ends only because each UndoLast(false) lowers the manager's count.
void CBillAmountModifyCmd::UndoNested() {
    while (m_subCmdMgr.GetCount() > 0) m_subCmdMgr.UndoLast(false);
}

void CBillAmountModifyCmd::ModifyAmount() {
    GetOldAmount(m_strSaved);
    if (m_subPrjIds.GetCount() != 1) return;
    SetOneSubPrjBillAmount(m_subPrjIds[0], AmountOfText(m_modify.newValue));
    if (m_bUpdateFormula) UpdateFormula(AllSubPrjIds());
}

// There is no base undo here because ModifyAmount never ran the base command.
void CBillAmountModifyCmd::UndoModifyAmount() {
    if (m_subPrjIds.GetCount() != 1) return;
    UndoNested();
    RestoreValues();
}

void CBillAmountModifyCmd::GetOldAmount(CStringW& out) {
    if (m_subPrjIds.GetCount() != 1) return;
    model::pc::IValueTable* table = ValueTable();
    if (!table) return;
    CObject* value = table->GetValue(m_subPrjIds[0], FieldKey(FieldNo::Amount));
    out = frond::commkit::CStringToolkit::DblToStr(value ? value->ToDouble() : 0.0);
}

void CBillAmountModifyCmd::SetOneSubPrjBillAmount(CStringW subPrjId, double amount) {
    if (model::pc::IValueTable* table = ValueTable()) WriteValue(table, subPrjId, CObject(amount));
}

void CBillAmountModifyCmd::UpdateFormula(const CVxList<const wchar_t*>& subPrjIds) {
    model::pc::IValueTable* table = ValueTable();
    if (!table) return;
    double sum = 0;
    // Sub-projects without a stored amount add nothing to the sum.
    for (int i = 0; i < subPrjIds.GetCount(); ++i)
        if (CObject* value = table->GetValue(subPrjIds[i], FieldKey(FieldNo::Amount)))
            sum += value->ToDouble();
    // Undoable, so that undo gives the bill's amount, content and formula back as they were.
    CQuantityAmountToolkit::UpdateFormula(m_pBill, sum, &m_subCmdMgr);
}

void CBillAmountModifyCmd::ModifyUnit() {
    if (!HasTypedAccess(m_pBill)) return;
    m_strUnitBefore = vxpw::FieldText(m_pBill, FieldKey(FieldNo::Unit));
    CModifyCmd::ExecuteCommand();
    UpdateItemUnit();
    m_strSaved.Empty();
    SetPcSubPrjBillAmount(m_pBill);
    double target = SplitUnit(m_modify.newValue).number;
    const CVxList<const wchar_t*> ids = AllSubPrjIds();
    if (DifferOnlyByLeadingNumber(m_strUnitBefore, m_modify.newValue))
        SetSubBillAmount(ids, target);
    if (m_bUpdateFormula) UpdateFormula(ids);
}

void CBillAmountModifyCmd::UndoModifyUnit() {
    if (!HasTypedAccess(m_pBill)) return;
    m_strUnitBefore = vxpw::FieldText(m_pBill, FieldKey(FieldNo::Unit));
    // Steps back in the reverse order of execution: nested bill commands, then table values, then
    // the unit through the base.
    UndoNested();
    RestoreValues();
    CModifyCmd::ExecuteUndo();
}

void CBillAmountModifyCmd::SetSubBillAmount(const CVxList<const wchar_t*>& subPrjIds,
                                            double& target) {
    const double source = SplitUnit(m_strUnitBefore).number;
    if (!IsUsableFactor(source) || !IsUsableFactor(target)) return;
    model::pc::IValueTable* table = ValueTable();
    if (!table) return;
    // All amounts or none: one that would overflow, or vanish to 0, leaves every one as it is.
    std::vector<std::pair<const wchar_t*, double>> rescaled;
    for (int i = 0; i < subPrjIds.GetCount(); ++i) {
        CObject* value = table->GetValue(subPrjIds[i], FieldKey(FieldNo::Amount));
        if (!value) continue;
        const double amount = value->ToDouble();
        const double result = amount * source / target;
        if (!std::isfinite(result) || (result == 0 && amount != 0)) return;
        rescaled.emplace_back(subPrjIds[i], result);
    }
    for (const auto& [id, amount] : rescaled) WriteValue(table, id, CObject(amount));
}

void CBillAmountModifyCmd::UpdateItemUnit() {
    if (!HasTypedAccess(m_pBill) || !vxpw::HasField(m_pBill, FieldKey(FieldNo::Content))) return;
    const CStringW content = vxpw::FieldText(m_pBill, FieldKey(FieldNo::Content));
    double amount = 0.0;
    const CStringW formula = common::tool::UpdateRootNodeFormula(m_pBill, true);
    m_subCmdMgr.Execute(
        new CModifyCmd(m_pBill, ModifyDataValue(3, formula, FieldKey(FieldNo::Formula))), true,
        false);
    if (!formula.IsEmpty()) {
        const CStringW error = common::tool::CalcWastageAmount(formula, content, m_pBill, amount);
        // The unit written above and the amounts below stay only with an amount that follows.
        if (!error.IsEmpty()) vxpw::AbandonWithBox(error);
    }
    // Kept on the sub-command manager, so that undo takes back the amount and all that followed
    // below the bill.
    m_subCmdMgr.Execute(
        new CSchemeItemModifyCmd(m_pBill,
                                 ModifyDataValue(2, NumberText(amount), FieldKey(FieldNo::Amount))),
        true, false);
}

void CBillAmountModifyCmd::SetPcSubPrjBillAmount(IParallelNode* node) {
    if (!node || !PcModel()) return;
    const CVxList<const wchar_t*> ids = AllSubPrjIds();
    model::pc::IValueTable* table = PcModel()->GetValueTable(node);
    if (!table) return;
    for (int i = 0; i < ids.GetCount(); ++i) {
        if (CObject* value = table->GetValue(ids[i], FieldKey(FieldNo::Amount)))
            vxpw::AppendSubPrjAmount(m_strSaved, ids[i], value->ToDouble());
    }
}

// Writes through WriteValue, so these amounts are also put back by undo; an amount text that
// starts with no number is stored as 0.
void CBillAmountModifyCmd::ReSetBillPrjAmount(IParallelNode* node, const CStringW& text) {
    (void)node;  // the values go to the command's own bill
    if (!PcModel() || !HasTypedAccess(m_pBill)) return;
    model::pc::IValueTable* table = ValueTable();
    if (!table) return;
    for (const vxpw::SubPrjAmountEntry& entry : vxpw::ReadSubPrjAmounts(text))
        WriteValue(table, entry.subPrjId, CObject(Factor(entry.amount)));
}
