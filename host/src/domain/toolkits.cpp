/*
 * Calculates costs and amounts from the quantity tree, and answers questions about project
 * properties and plug-in labels. The cost methods share one pattern: file-local helpers read the
 * children and return rounded sums, and the public method stores them, either straight into the
 * node or as a CModifyCmd run through the given manager. Field numbers become keys through Key.
 * Missing nodes, managers or property pages end a method early, with nothing changed or with false
 * or zero as the answer.
 */
#include "domain/cost_toolkit.h"
#include "frond/modify_cmd.h"
#include "frond/convert.h"
#include "domain/pw_toolkits.h"
#include "domain/formula_toolkit.h"

#include "frond/enums.h"
#include "standin/node_types.h"
#include "frond/formula.h"
#include "standin/formula_text.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "services/names.h"
#include "services/quantity_editor.h"
#include "services/scheme_manager.h"
#include "services/project_items.h"
#include "services/precision.h"
#include "services/pc_model.h"
#include "services/project_property.h"
#include "services/project_access.h"
#include "services/command_service.h"
#include "services/revise.h"
#include "services/line_param.h"
#include "standin/services.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "standin/field_reads.h"

using frond::parallel::IParallelNode;

using frond::commkit::DataConvert;
using host::FieldDouble;
using host::FieldText;

namespace {

const CStringW& Key(int n) {
    return host::FieldKey(n);
}

// The value of a content text when it is a constant expression, else 0.
double ConstantValue(const CStringW& text) {
    if (text.IsEmpty()) return 0;
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(text)) return 0;
    CVxList<CStringW> vars;
    // A content that needs variables has no fixed value: "2*3" gives 6, while "x*3" gives 0.
    if (calc.GetVariableList(vars) > 0) return 0;
    double v = 0;
    return calc.CalculateAnalyse(v) ? v : 0;
}

bool IsSplitChild(IParallelNode* c) {
    int t = c->GetType();
    return t == eQuantityType::Wastage || t == eQuantityType::Material ||
           t == eQuantityType::Equipment;
}

// Split prices of a node: {90, 89}; false when it has no split children.
bool SplitPrices(IParallelNode* node, double& market, double& budget) {
    // Both outputs are cleared even if no split child is found, so callers must go by the return
    // value.
    market = budget = 0;
    bool any = false;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        IParallelNode* c = node->GetChild(i);
        if (!c || !IsSplitChild(c)) continue;
        any = true;
        // Contents are evaluated as text, which lets a child hold an expression such as "1/2"
        // instead of a number.
        double content = ConstantValue(FieldText(c, Key(8)));
        market += content * FieldDouble(c, Key(90));
        budget += content * FieldDouble(c, Key(89));
    }
    // A missing field 132 means factor 1, but a stored 0 is used and makes both prices 0.
    double factor = host::HasField(node, Key(132)) ? FieldDouble(node, Key(132)) : 1.0;
    // Rounded once, after the factor: contents 1.5 and 2 at prices 2 and 3 sum to 9, and factor
    // 1.1 makes 9.9.
    market = DataConvert::FloatRound2(market * factor, 2);
    budget = DataConvert::FloatRound2(budget * factor, 2);
    return any;
}

CStringW Text(double v) {
    return host::NumberText(v);
}

IParallelNode* ParentOfType(IParallelNode* node, int type) {
    // Starts at the parent, so the node itself is never the answer, even if it has the wanted
    // type.
    for (IParallelNode* n = node ? node->GetParent() : nullptr; n; n = n->GetParent())
        if (n->GetType() == type) return n;
    return nullptr;
}

// Adds amount times price over the direct labour, material and machine children, rounding at the
// end: 2 x 50 and 3 x 1.5 give 104.5. Other child types and deeper levels do not count.
double NormCost(IParallelNode* norm) {
    double sum = 0;
    for (int i = 0; i < norm->GetChildCount(); ++i) {
        IParallelNode* c = norm->GetChild(i);
        int t = c->GetType();
        if (t == eQuantityType::Labour || t == eQuantityType::Material ||
            t == eQuantityType::Machine)
            sum += FieldDouble(c, Key(6)) * FieldDouble(c, Key(90));
    }
    return DataConvert::FloatRound2(sum, 2);
}

}  // namespace

void CToolKit::UpdateSplitCost(IParallelNode* node) {
    host::HostModel::Get().Record(L"UpdateSplitCost", {}, {node});
    double market = 0, budget = 0;
    // A node without split children keeps the prices it has, instead of having them overwritten
    // with 0.
    if (!node || !SplitPrices(node, market, budget)) return;
    node->SetFieldValue(Key(90), ZjFrondEx::data::CObject(market));
    node->SetFieldValue(Key(89), ZjFrondEx::data::CObject(budget));
}

// Computes the same prices as the direct overload but changes them through mgr. speText is just
// recorded.
void CToolKit::UpdateSplitCost(IParallelNode* node, frond::commkit::CommandManager* mgr,
                               CStringW speText) {
    host::HostModel::Get().Record(L"UpdateSplitCost(mgr)", {speText.str()}, {node});
    double market = 0, budget = 0;
    if (!node || !mgr || !SplitPrices(node, market, budget)) return;
    CSimpleArray<ZjFrondEx::cmd::ModifyDataValue> records;
    records.Add({2, Text(market), Key(90)});
    records.Add({2, Text(budget), Key(89)});
    // Both prices go in one command, so they are undone together.
    mgr->Execute(new ZjFrondEx::cmd::CModifyCmd(node, records), true, false);
}

// Call this after the resource's own values are in place: the whole norm is summed again from its
// children's current fields, and the result goes into field 41.
void CToolKit::UpdateRationCostByRCJ(IParallelNode* resource, frond::commkit::CommandManager* mgr,
                                     CStringW speText) {
    host::HostModel::Get().Record(L"UpdateRationCostByRCJ", {speText.str()}, {resource});
    // A resource with no Ration node above it has no cost to update.
    IParallelNode* norm = ParentOfType(resource, eQuantityType::Ration);
    if (!norm || !mgr) return;
    ZjFrondEx::cmd::ModifyDataValue record(2, Text(NormCost(norm)), Key(41));
    mgr->Execute(new ZjFrondEx::cmd::CModifyCmd(norm, record), true, false);
}

// Returns the cost without storing it; a null norm gives 0.
double CToolKit::CalcRationCost(IParallelNode* norm, const CStringW& reason) {
    host::HostModel::Get().Record(L"CalcRationCost", {reason.str()}, {norm});
    return norm ? NormCost(norm) : 0;
}

void CToolKit::UpdateCooperateScale(CVxList<IParallelNode*> nodes,
                                    frond::commkit::CommandManager* mgr, CStringW speText) {
    host::HostModel::Get().Record(L"UpdateCooperateScale", {speText.str()}, host::ToVector(nodes));
    if (!mgr) return;
    for (IParallelNode* node : nodes) {
        if (!node) continue;
        CVxList<IParallelNode*> mats;
        // Enumeration begins at the children, so the node whose scale is being set is not offered
        // to the filter itself.
        for (int i = 0; i < node->GetChildCount(); ++i)
            ZjFrondEx::commkit::CDataTree::GetEnumerator(
                mats, node->GetChild(i), &common::filter::CFilterFun::UnCalcMatFilter, nullptr);
        double sum = 0;
        for (IParallelNode* m : mats) sum += FieldDouble(m, Key(6)) * FieldDouble(m, Key(90));
        // The products are added unrounded and the sum is rounded to two places, so small
        // differences do not pile up over many materials.
        ZjFrondEx::cmd::ModifyDataValue record(2, Text(DataConvert::FloatRound2(sum, 2)),
                                               L"配合规模");
        // Each node gets its own command, so a list of three nodes leaves three entries with the
        // manager.
        mgr->Execute(new ZjFrondEx::cmd::CModifyCmd(node, record), true, false);
    }
}

void CToolKit::GetPrjContentSumAmount(IParallelNode* bill, CStringW content, double& sum) {
    // Set before the null check, so a missing bill gives 0 and not the caller's old value.
    sum = 0;
    if (!bill) return;
    CVxList<IParallelNode*> items;
    for (int i = 0; i < bill->GetChildCount(); ++i)
        ZjFrondEx::commkit::CDataTree::GetEnumerator(
            items, bill->GetChild(i), &common::filter::CFilterFun::WastageFilter, nullptr);
    for (IParallelNode* item : items) {
        // An item with field 48 equal to 1 is passed over only if it has children; without them
        // its own amount still counts.
        bool splitParent = host::FieldInt(item, Key(48)) == 1 && item->GetChildCount() > 0;
        if (splitParent) continue;
        // The match is on the exact text of field 60, so an item with a different spelling adds
        // nothing.
        if (FieldText(item, Key(60)) == content) sum += FieldDouble(item, Key(6));
    }
}

// Searches strictly above node: for a bill it returns an enclosing bill or null, not the bill
// itself.
IParallelNode* CToolKit::GetParentBillNode(IParallelNode* node) {
    return ParentOfType(node, eQuantityType::Bill);
}

// True at two of the project stages, 招标控制价 and 投标报价; a project without a property page gives
// false.
bool CToolKit::IsEleToZtb(CStringW projectId) {
    auto* page = common::tool::GetPropPageBase(projectId);
    if (!page) return false;
    CStringW stage;
    page->GetPropertyValue(L"工程阶段", stage);
    return stage == L"招标控制价" || stage == L"投标报价";
}

void CVxPwModelToolkit::GetPluginType(CStringW& out) {
    out = host::HostModel::Get().PluginLabel().c_str();
}

void CVxPwModelToolkit::GetAreaPluginType(CStringW& out) {
    out = host::HostModel::Get().AreaLabel().c_str();
}

bool CVxPwModelToolkit::IsHyPcBillPrj(model::property::IPropertyPageBase* page) {
    if (!page) return false;
    CStringW mode;
    page->GetPropertyValue(L"批次工程模式", mode);
    return mode == L"行业批次清单";
}

bool CVxPwModelToolkit::IsHyPcBillPrj(const wchar_t* projectId) {
    // An id without a property page passes null on, which the other overload answers with false.
    return IsHyPcBillPrj(common::tool::GetPropPageBase(projectId));
}

bool CVxPwModelToolkit::FormalNeedBrackets(const CStringW& text) {
    return host::formula::NeedsBrackets(text);
}

unsigned long CVxPwCommToolkit::Hash(const CStringW& text) {
    uint32_t h = 0;
    // Multiply-by-31 hash in 32 bits, wrapping on overflow: "ab" gives 97 x 31 + 98 = 3105. The
    // fixed width keeps results equal where unsigned long is wider.
    for (wchar_t c : text.str()) h = h * 31u + static_cast<uint32_t>(c);
    return h;
}

CStringW CVxPwCommToolkit::UpdateMultiFormula(CStringW content, CStringW amount) {
    // Only two empty parts give empty text: "3*2" and "6" give "3*2=6", while an empty content
    // with "6" still gives "=6".
    if (content.IsEmpty() && amount.IsEmpty()) return CStringW();
    return content + L"=" + amount;
}

namespace ZjFrondEx::commkit {

CStringW CRelAmountToolkit::FormulaAddParenthesis(const CStringW& text) {
    return host::formula::AddParenthesis(text);
}

}  // namespace ZjFrondEx::commkit

namespace common::tool {

void GetPluginType(CStringW& out) {
    CVxPwModelToolkit::GetPluginType(out);
}

}  // namespace common::tool
