#include "domain/quantity.h"
#include "standin/quantity_seams.h"
#include "standin/batch_model.h"

#include <string>
#include <utility>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "frond/object.h"
#include "frond/convert.h"
#include "standin/field_reads.h"
#include "frond/formula.h"
#include "standin/formula_text.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "domain/cost_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/formula_toolkit.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"

using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using host::FieldDouble;
using host::FieldText;

namespace {

const CStringW& Key(int n) {
    return host::FieldKey(n);
}
CStringW Text(double v) {
    return host::NumberText(v);
}

constexpr const wchar_t* kParentAmountVariable = L"父级量";

FormulaRelate& LastRelate() {
    static FormulaRelate relate;
    return relate;
}

// Empty content gives no formula; relation 1 multiplies by the parent amount, and other relations
// use the content alone.
CStringW RootFormula(const FormulaRelate& relate) {
    if (relate.content.IsEmpty()) return CStringW();
    return relate.relation == 1 ? CStringW(L"含量*父级量") : CStringW(L"含量");
}

// The item's consumption-item proxy in the item tree, or null. Only such a proxy moves where
// the item's amount comes from; a scheme-side or batch proxy never does.
IParallelNode* ItemTreeProxyOf(host::HostModel& model, IParallelNode* item) {
    IParallelNode* proxy = common::tool::GetProxy(item->GetProjectId(), item);
    if (!proxy || proxy->GetType() != eQuantityType::WastageProxy) return nullptr;
    host::HostProject* project = model.FindProject(item->GetProjectId());
    IParallelNode* top = proxy;
    while (IParallelNode* parent = top->GetParent()) top = parent;
    return project && top == project->itemRoot ? proxy : nullptr;
}

// The amount that "父级量" stands for in the item's formula.
double ParentAmountOf(host::HostModel& model, IParallelNode* item) {
    IParallelNode* proxy = ItemTreeProxyOf(model, item);
    IParallelNode* parent = proxy ? proxy->GetParent() : item->GetParent();
    if (parent) {
        int type = parent->GetType();
        if (type == eQuantityType::Root || type == eQuantityType::ProjectItem) return 1;
    }
    double amount = FieldDouble(parent, Key(6));
    pw::quantity::GetParentNodeAmount(item->GetProjectId(), item, amount);
    return amount;
}

}  // namespace

namespace common::tool {

// Works from relate alone; node is just recorded.
CStringW UpdateRootNodeFormula(IParallelNode* node, FormulaRelate& relate) {
    LastRelate() = relate;
    host::HostModel::Get().Record(
        L"UpdateRootNodeFormula",
        {relate.unit.str(), std::to_wstring(relate.relation), relate.content.str()}, {node});
    return RootFormula(relate);
}

CStringW UpdateRootNodeFormula(IParallelNode* node, bool bDivideByUnit) {
    host::HostModel::Get().Record(L"UpdateRootNodeFormula(flag)",
                                  {bDivideByUnit ? L"true" : L"false"}, {node});
    if (!node) return CStringW();
    CStringW unit = FieldText(node, Key(5));
    if (node->GetType() == eQuantityType::Bill) {
        CStringW formula = L"含量";
        // _wtof reads the leading number of the unit: "10m3" gives 10 and the formula divides by
        // 10, while "m3" gives 0 and no division is added.
        double f = _wtof(unit);
        if (bDivideByUnit && f > 1) formula += L"/" + Text(f);
        return formula;
    }
    FormulaRelate relate{unit, _wtoi(FieldText(node, Key(131))), FieldText(node, Key(8))};
    return RootFormula(relate);
}

CStringW CalcWastageAmount(const CStringW& formula, const CStringW& content, IParallelNode* item,
                           double& amount) {
    return pw::quantity::CalcWastageAmount(formula, content, item, amount);
}

CStringW CalcWastageAmount(IParallelNode* node, const CStringW& content, double& amount) {
    CStringW formula = FieldText(node, Key(7));
    // An item without its own formula falls back to the default one, built from its unit, relation
    // and content.
    if (formula.IsEmpty()) formula = UpdateRootNodeFormula(node, true);
    return pw::quantity::CalcWastageAmount(formula, content, node, amount);
}

}  // namespace common::tool

namespace pw::quantity {

CStringW CalcWastageAmount(const CStringW& formula, const CStringW& content, IParallelNode* item,
                           double& amount) {
    if (formula.IsEmpty()) return L"计算式为空";
    CStringW text = formula;
    text.Replace(Key(8), L"(" + (content.IsEmpty() ? CStringW(L"0") : content) + L")");
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(text)) return calc.GetLastError();
    CVxList<CStringW> variables;
    calc.GetVariableList(variables);
    for (const CStringW& name : variables) {
        if (name != kParentAmountVariable) return L"变量“" + name + L"”无法识别";
        calc.SetVariableValue(name, item ? ParentAmountOf(host::HostModel::Get(), item) : 0.0);
    }
    double result = 0;
    if (!calc.CalculateAnalyse(result)) return calc.GetLastError();
    amount = result;
    return CStringW();
}

void GetParentNodeAmount(const wchar_t* projectId, IParallelNode* node, double& amount) {
    const double before = amount;
    // The batch model answers only for sub-project ids and bills it keeps values of. The bill is
    // looked for only when the id names a sub-project: recomputing every item of a chain 100,000
    // deep must not climb to the bill from each of them.
    host::PcModel* model = node ? host::FindBatchModel(node->GetProjectId()) : nullptr;
    if (model && projectId && model->SubProject(projectId))
        host::SubProjectAmount(projectId, CToolKit::GetParentBillNode(node), amount);
    host::HostModel::Get().Record(
        L"GetParentNodeAmount",
        {projectId ? projectId : L"", Text(before).str(), Text(amount).str()}, {node});
}

}  // namespace pw::quantity

namespace host {

const FormulaRelate& LastFormulaRelate() {
    return LastRelate();
}

}  // namespace host
