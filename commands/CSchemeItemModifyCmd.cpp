#include "CSchemeItemModifyCmd.h"

#include "amount_path.h"
#include "formula_errors.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "domain/modify_wst_cmd.h"
#include "domain/quantity.h"
#include "frond/convert.h"
#include "frond/enums.h"
#include "frond/exception.h"
#include "frond/formula.h"
#include "frond/tree.h"

using frond::parallel::IParallelNode;
using model::quantity::IProjectItem;
using vxpw::FieldKey;
using vxpw::NumberText;
using ZjFrondEx::cmd::ModifyDataValue;
namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

namespace {

constexpr const wchar_t* kParentAmountVariable = L"父级量";
constexpr const wchar_t* kSpecialityProperty = L"专业类型";

// A dynamic_cast of null gives null, so this refuses null nodes too and callers can pass the
// result of ItemOfNode or RealItemOf unchecked.
bool HasTypedAccess(IParallelNode* node) {
    return dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node) != nullptr;
}

// The first project item above the node, climbing through the parents; null at the top.
IProjectItem* FirstProjectItemAbove(IParallelNode* node) {
    for (IParallelNode* n = node ? node->GetParent() : nullptr; n; n = n->GetParent())
        if (auto* item = dynamic_cast<IProjectItem*>(n)) return item;
    return nullptr;
}

// The consumption item a child stands for: a proxy's item, or the child itself.
IParallelNode* RealItemOf(IParallelNode* child) {
    auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(child);
    return proxy ? proxy->GetRealWastage() : child;
}

// A child's amount from its own formula: the content key text stands for "1*(content)" and
// "父级量" for the parent's amount. A formula that does not parse, names another variable or does
// not evaluate is reported in a box and abandons the command.
double EvaluateChildFormula(frond::parallel::CFormulaCalculator2& calc, CStringW formula,
                            const CStringW& content, double parentAmount) {
    formula.Replace(FieldKey(FieldNo::Content), L"1*(" + content + L")");
    if (!calc.AnalyseFormula(formula))
        vxpw::AbandonWithBox(L"%s，请重新编辑！", calc.GetLastError());
    CVxList<CStringW> variables;
    calc.GetVariableList(variables);
    for (int i = 0; i < variables.GetCount(); ++i) {
        if (variables[i] != kParentAmountVariable)
            vxpw::AbandonWithBox(L"变量“%s”无法识别，请重新编辑！", variables[i]);
        calc.SetVariableValue(variables[i], parentAmount);
    }
    double amount = 0.0;
    if (!calc.CalculateAnalyse(amount))
        vxpw::AbandonWithBox(L"%s，请重新编辑！", calc.GetLastError());
    return amount;
}

// One node whose children get new amounts: its amount, the project item above it and a snapshot
// of its consumption items and proxies.
struct AmountFrame {
    IParallelNode* node;
    // Strictly above the node, even when the node is a project item itself; ProjectItemBelow makes
    // that distinction for the children.
    IProjectItem* above;
    double amount;
    // Filled once by AmountPath::Enter, so the nested commands run during the walk do not shift
    // the positions being iterated.
    CVxList<IParallelNode*> children;
    // Index of the next child to take. It moves on before the child is examined, so a skipped
    // child is not taken twice.
    int next = 0;
};

// The project item above a child of the frame's node, known without a climb.
IProjectItem* ProjectItemBelow(const AmountFrame& frame) {
    if (auto* own = dynamic_cast<IProjectItem*>(frame.node)) return own;
    return frame.above;
}

// The unit weight of a unit, compared exactly; null for a unit outside the table.
const wchar_t* UnitWeightOf(const CStringW& unit) {
    // Matching is by exact text, so "KG" or a unit with a trailing space finds no weight and the
    // caller leaves the stored one alone.
    static const std::pair<const wchar_t*, const wchar_t*> table[] = {
        {L"t", L"1000"}, {L"吨", L"1000"}, {L"kg", L"1"}, {L"公斤", L"1"}, {L"斤", L"0.5"}};
    for (const auto& [name, weight] : table)
        if (unit == name) return weight;
    return nullptr;
}

}  // namespace

CSchemeItemModifyCmd::CSchemeItemModifyCmd(IParallelNode* node,
                                           const CSimpleArray<ModifyDataValue>& records)
    : CModifyCmd(node, records), m_subCmdMgr(nullptr, -1) {}

CSchemeItemModifyCmd::CSchemeItemModifyCmd(IParallelNode* node, const ModifyDataValue& record)
    : CModifyCmd(node, record), m_subCmdMgr(nullptr, -1) {}

CSchemeItemModifyCmd::~CSchemeItemModifyCmd() = default;

void CSchemeItemModifyCmd::ExecuteCommand() {
    // An amount that is no number would be stored as a text and read as 0 below: refused
    // before anything is written.
    vxpw::RefuseAmountTexts(m_arrModify);
    CModifyCmd::ExecuteCommand();
    const int count = m_arrModify.GetSize();
    for (int i = 0; i < count; ++i) {
        const ModifyDataValue record = m_arrModify[i];
        switch (ZjFrondEx::Enum::Text2eQuantityFieldType(record.key)) {
            case FieldNo::Amount:
                UpadateItemAmount(m_pNode);
                break;
            case FieldNo::MultiFormula:
                UpdateItemUnit();
                break;
            case FieldNo::Unit:
                if (m_pNode && m_pNode->GetType() != NodeType::SchemeWastageProxy) {
                    UpdateItemDZ(record.newValue);
                    UpdateItemUnit();
                }
                break;
            case FieldNo::Content:
                ModifyItemFormula(m_pNode, record.newValue);
                break;
            default:
                break;
        }
    }
}

void CSchemeItemModifyCmd::ExecuteUndo() {
    // The follow-ups ran after the base wrote the requested values: they go back first.
    UnDoUpdateAmount();
    CModifyCmd::ExecuteUndo();
}

// Relies on UndoLast lowering the count. The manager ends up empty, so a later execution builds
// its follow-ups afresh instead of adding to old ones.
void CSchemeItemModifyCmd::UnDoUpdateAmount() {
    while (m_subCmdMgr.GetCount() > 0) m_subCmdMgr.UndoLast(false);
}

IProjectItem* CSchemeItemModifyCmd::GetParentItem(IParallelNode* node) {
    if (!common::filter::CFilterFun::WastageOrBillFilter(node, nullptr)) return nullptr;
    return FirstProjectItemAbove(node);
}

IParallelNode* CSchemeItemModifyCmd::ItemOfNode(IParallelNode* node) {
    return node ? RealItemOf(node) : nullptr;
}

// Uses the plain base command, so writing the formula sets off no follow-up of this class; the
// caller has to set the amount afterwards. An empty formula is written as well.
CStringW CSchemeItemModifyCmd::WriteRootFormula(IParallelNode* item) {
    const CStringW formula = common::tool::UpdateRootNodeFormula(item, true);
    RunNested(new CModifyCmd(item, ModifyDataValue(3, formula, FieldKey(FieldNo::Formula))));
    return formula;
}

// The Amount record makes the nested command run UpadateItemAmount on the item, so the levels
// below follow. Those changes sit in the nested command's own manager and are undone along with
// it.
void CSchemeItemModifyCmd::SetItemAmount(IParallelNode* item, double amount) {
    RunNested(new CSchemeItemModifyCmd(
        item, ModifyDataValue(2, NumberText(amount), FieldKey(FieldNo::Amount))));
}

void CSchemeItemModifyCmd::UpdateItemDZ(CStringW unit) {
    IParallelNode* item = ItemOfNode(m_pNode);
    if (!item || item->GetType() != NodeType::Wastage) return;
    const wchar_t* weight = UnitWeightOf(unit);
    if (!weight) return;
    // The unit weight key has no case in ExecuteCommand, so this nested command writes the field
    // and stops there.
    RunNested(
        new CSchemeItemModifyCmd(item, ModifyDataValue(2, weight, FieldKey(FieldNo::UnitWeight))));
}

void CSchemeItemModifyCmd::UpdateItemUnit() {
    IParallelNode* item = ItemOfNode(m_pNode);
    if (!HasTypedAccess(item)) return;
    const CStringW content = vxpw::FieldText(item, FieldKey(FieldNo::Content));
    double amount = 0.0;
    const CStringW formula = WriteRootFormula(item);
    if (!formula.IsEmpty()) {
        const CStringW error = common::tool::CalcWastageAmount(formula, content, item, amount);
        if (!error.IsEmpty()) vxpw::AbandonWithBox(error);
    }
    SetItemAmount(item, amount);
}

void CSchemeItemModifyCmd::ModifyItemFormula(IParallelNode* node, const CStringW& content) {
    IParallelNode* item = ItemOfNode(node);
    if (!HasTypedAccess(item)) return;
    const CStringW formula = WriteRootFormula(item);
    // A proxy keeps its own content: the content given went to the proxy, and the item it stands
    // for keeps its own, from which its amount follows, as from its formula.
    const CStringW itemContent =
        item == node ? content : vxpw::FieldText(item, FieldKey(FieldNo::Content));
    double amount = 0.0;
    const CStringW error = common::tool::CalcWastageAmount(formula, itemContent, item, amount);
    if (!error.IsEmpty()) vxpw::AbandonWithBox(error, FieldKey(FieldNo::Formula) + L"错误");
    SetItemAmount(item, amount);
    if (node->GetType() != NodeType::Ration) return;
    auto* wastage = dynamic_cast<model::quantity::IWastage*>(node);
    CVxList<IParallelNode*>* listed = wastage ? wastage->GetChildList(false) : nullptr;
    if (!listed) return;
    for (int i = 0; i < listed->GetCount(); ++i)
        VxPwCommonComand::UpdateChildAmount(&m_subCmdMgr, (*listed)[i]);
}

bool CSchemeItemModifyCmd::UpadateItemAmount(IParallelNode* start) {
    if (!HasTypedAccess(start)) return false;
    vxpw::AmountPath<AmountFrame> path;
    path.Enter({start,
                FirstProjectItemAbove(start),
                vxpw::FieldDouble(start, FieldKey(FieldNo::Amount)),
                {},
                0});
    frond::parallel::CFormulaCalculator2 calc;
    while (!path.Empty()) {
        AmountFrame& frame = path.Top();
        if (frame.next >= frame.children.GetCount()) {
            path.Leave();
            continue;
        }
        IParallelNode* child = frame.children[frame.next++];
        IParallelNode* item = RealItemOf(child);
        if (!HasTypedAccess(item) || path.Contains(item)) continue;
        const CStringW formula = vxpw::FieldText(child, FieldKey(FieldNo::Formula));
        ZjFrondEx::data::CObject* content = item->GetFieldValue(FieldKey(FieldNo::Content));
        if (!content) throw frond::Exception(L"消耗量含量丢失", nullptr);
        const double amount =
            content->ToString().IsEmpty()
                ? 0.0
                : EvaluateChildFormula(calc, formula, content->ToString(), frame.amount);
        // An item of the node's own finds its project item without climbing the tree.
        IProjectItem* projectItem = nullptr;
        if (item->GetParent() != frame.node)
            projectItem = GetParentItem(item);
        else if (common::filter::CFilterFun::WastageOrBillFilter(item, nullptr))
            projectItem = ProjectItemBelow(frame);
        if (!projectItem) continue;
        RunNested(new common::cmd::CModifyWstCmd(
            item, ModifyDataValue(2, NumberText(amount), FieldKey(FieldNo::Amount)),
            projectItem->GetItemProperty(kSpecialityProperty), nullptr, true));
        path.Enter({item, projectItem, vxpw::FieldDouble(item, FieldKey(FieldNo::Amount)), {}, 0});
    }
    return true;
}

namespace VxPwCommonComand {

void UpdateChildAmount(frond::commkit::CommandManager* manager, IParallelNode* node) {
    if (!node) return;
    const int type = node->GetType();
    if (type != NodeType::Wastage && type != NodeType::Equipment) return;
    double amount = 0.0;
    const CStringW error =
        common::tool::CalcWastageAmount(node, vxpw::FieldText(node, L"含量"), amount);
    // A formula that cannot be evaluated leaves the stored amount as it is.
    if (!manager || !error.IsEmpty()) return;
    // A plain modify command: the nodes below this one are not recomputed.
    manager->Execute(
        new ZjFrondEx::cmd::CModifyCmd(
            node, ModifyDataValue(2, frond::commkit::CStringToolkit::DblToStr(amount), L"数量")),
        true, false);
}

}  // namespace VxPwCommonComand
