#include "commands/wst_relation.h"

#include "host/dialogs.h"
#include "host/enums.h"
#include "host/formula.h"
#include "host/quantity.h"
#include "host/toolkits.h"

namespace vxpw::wst {

using frond::commkit::DataConvert;
using ZjFrondEx::cmd::ModifyDataValue;

RelationScope OwnScope(IParallelNode* node) {
    RelationScope scope;
    scope.item = node;
    scope.parent = node ? node->GetParent() : nullptr;
    return scope;
}

bool IsPerUnitCode(const CStringW& code) {
    return code == L"1";
}

int RelationValue(const CStringW& code) {
    int value = 0;
    for (wchar_t c : code.view()) {
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > 100000000) break;
    }
    return value;
}

CStringW ContentOf(IParallelNode* item) {
    return ZjFrondEx::data::FieldText(item, FieldKey(8));
}

double ParentAmount(const CStringW& projectId, IParallelNode* parent, IParallelNode* node) {
    double t = ZjFrondEx::data::FieldDouble(parent, FieldKey(6));
    pw::quantity::GetParentNodeAmount(projectId, node, t);
    return t;
}

bool StripParentFactor(const CStringW& content, double t, CStringW& remainder) {
    const CStringW factor = L"*" + NumberText(t);
    const int rest = content.GetLength() - factor.GetLength();
    if (rest <= 0 || content.Right(factor.GetLength()) != factor) return false;
    CStringW single = content.Left(rest);
    if (CVxPwModelToolkit::FormalNeedBrackets(single)) return false;
    remainder = single;
    return true;
}

double InnerAmount(const CStringW& text) {
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(text)) return 0;
    CVxList<CStringW> variables;
    if (calc.GetVariableList(variables) > 0) return 0;
    double value = 0;
    if (!calc.CalculateAnalyse(value)) return 0;
    return value;
}

bool DeriveFollowingFields(IParallelNode* item, const CStringW& code, const CStringW& content,
                           FollowingFields& out, CStringW& error) {
    FormulaRelate relate{ZjFrondEx::data::FieldText(item, FieldKey(5)), RelationValue(code),
                         content};
    out.rootFormula = common::tool::UpdateRootNodeFormula(item, relate);
    out.amount = 0;
    if (!out.rootFormula.IsEmpty()) {
        error = pw::quantity::CalcWastageAmount(out.rootFormula, content, item, out.amount);
        if (!error.IsEmpty()) return false;
    }
    out.multiFormula =
        CVxPwCommToolkit::UpdateMultiFormula(content, NumberText(InnerAmount(content)));
    return true;
}

Records RelationRecords(const CStringW& content, const CStringW& formula, double amount,
                        const CStringW& multiFormula) {
    Records records;
    records.Add(ModifyDataValue(3, content, FieldKey(8)));
    records.Add(ModifyDataValue(3, formula, FieldKey(7)));
    records.Add(ModifyDataValue(2, NumberText(amount), FieldKey(6)));
    records.Add(ModifyDataValue(3, multiFormula, FieldKey(64)));
    return records;
}

void ShowFormulaError(const CStringW& error) {
    MessageBoxW(rcp::swt::widgets::Display::getDefault()->getModalShellHandle(), error,
                L"公式编辑错误", MB_ICONINFORMATION | MB_OK);
}

void AbandonRelationChange(const CStringW& error) {
    ShowFormulaError(error);
    throw frond::Exception(error, nullptr);
}

}  // namespace vxpw::wst
