#include "CModifyWstCmd_PW.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "amount_path.h"
#include "formula_errors.h"
#include "wst_relation.h"
#include "../frame/service_locator.h"
#include "frond/convert.h"
#include "frond/exception.h"
#include "frond/enums.h"
#include "frond/formula.h"
#include "domain/cost_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/formula_toolkit.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "frond/command_base.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"
#include "frond/node_views.h"
#include "services/project_access.h"
#include "../frame/node_types.h"
#include "../frame/fields.h"
#include "../frame/node_cast.h"

using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using model::quantity::IProjectItem;
using vxpw::FieldKey;
using ZjFrondEx::cmd::IShowDialogEvent;
using ZjFrondEx::cmd::ModifyDataValue;
namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;
using vxpw::NumberText;
using namespace vxpw::wst;

namespace {

constexpr const wchar_t* kParentAmountVariable = L"父级量";
constexpr const wchar_t* kSpecialityProperty = L"专业类型";

bool HasTypedAccess(IParallelNode* node) {
    return vxpw::NodeCast<ZjFrondEx::data::IParallelNodeEx>(node) != nullptr;
}

// --- relation operations ---

// The proxy the node is edited through: the node itself when it is a proxy, else the one that
// stands for it in the project. A node that does not answer as a proxy with an item counts as
// none.
model::quantity::IWastageProxy* ProxyOf(const CStringW& projectId, IParallelNode* node) {
    IParallelNode* candidate = node && node->GetType() == NodeType::WastageProxy
                                   ? node
                                   : common::tool::GetProxy(projectId, node);
    auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(candidate);
    return proxy && proxy->GetRealWastage() ? proxy : nullptr;
}

RelationScope ProxyScope(const CStringW& projectId, IParallelNode* node) {
    model::quantity::IWastageProxy* proxy = ProxyOf(projectId, node);
    if (!proxy) return OwnScope(node);
    RelationScope scope;
    scope.proxy = proxy;
    scope.item = proxy->GetRealWastage();
    scope.parent = proxy->GetParent();
    return scope;
}

// An item directly under a project item counts its parent amount as 1.
bool CountsParentAsOne(const CStringW& projectId, IParallelNode* node, const RelationScope& scope) {
    IParallelNode* parent =
        scope.proxy ? scope.parent : pw::CDataTreeEx::GetParentWst(projectId, node);
    if (!scope.proxy && !parent) parent = node->GetParent();
    return parent && parent->GetType() == NodeType::ProjectItem;
}

bool IsZeroOrOne(double t) {
    return DataConvert::FloatEqual(t, 0, -1) || DataConvert::FloatEqual(t, 1, -1);
}

CStringW DivideByParentAmount(const CStringW& content, double t) {
    CStringW divisor = t < 0 ? L"/(" + NumberText(t) + L")" : L"/" + NumberText(t);
    return ZjFrondEx::commkit::CRelAmountToolkit::FormulaAddParenthesis(content) + divisor;
}

// Execution, per-unit form wanted: the total divided by the parent amount.
CStringW PerUnitContent(const CStringW& content, double t) {
    if (content.IsEmpty()) return L"0";
    CStringW single;
    if (StripParentFactor(content, t, single)) return single;
    if (IsZeroOrOne(t)) return content;
    return DivideByParentAmount(content, t);
}

// Execution, total form wanted: the per-unit content multiplied by the parent amount.
CStringW TotalContent(const CStringW& content, double t) {
    CStringW total =
        CVxPwModelToolkit::FormalNeedBrackets(content) ? L"(" + content + L")" : content;
    if (total.IsEmpty()) total = L"0";
    if (t < 0) return total + L"*(" + NumberText(t) + L")";
    if (DataConvert::FloatEqual(t, 1, -1)) return total;
    return total + L"*" + NumberText(t);
}

// Undo to the per-unit form: the restored content keeps its value (it already is per unit).
CStringW RestoredPerUnitContent(const CStringW& content, double t) {
    if (content.IsEmpty()) return L"0";
    if (DataConvert::FloatEqual(t, 0, -1)) return content;
    return ZjFrondEx::commkit::CRelAmountToolkit::FormulaAddParenthesis(content);
}

// Undo to the total form.
CStringW RestoredTotalContent(const CStringW& content) {
    CStringW total = ZjFrondEx::commkit::CRelAmountToolkit::FormulaAddParenthesis(content);
    return total.IsEmpty() ? CStringW(L"0") : total;
}

// --- recursive amount update ---

// One node whose children are being updated: its amount and speciality, and a snapshot of its
// consumption items and proxies.
struct AmountFrame {
    IParallelNode* node;
    IProjectItem* projectItem;
    double parentAmount;
    CStringW speType;
    CVxList<IParallelNode*> children;
    int next = 0;
};

// The consumption item a child stands for: the child, or the item of a proxy.
IParallelNode* ItemOf(IParallelNode* child) {
    auto* proxy = vxpw::NodeCast<model::quantity::IWastageProxy>(child);
    IParallelNode* item = proxy ? proxy->GetRealWastage() : child;
    return HasTypedAccess(item) ? item : nullptr;
}

// The child's amount from its own formula, with the item's content for the content key and the
// parent amount for "父级量", rounded to 3 decimals. False when the formula does not parse or
// evaluate.
bool ChildAmount(frond::parallel::CFormulaCalculator2& calc, IParallelNode* child,
                 IParallelNode* item, double parentAmount, double& amount) {
    CStringW formula = vxpw::FieldText(child, FieldKey(FieldNo::Formula));
    ZjFrondEx::data::CObject* field = item->GetFieldValue(FieldKey(FieldNo::Content));
    if (!field) throw frond::Exception(L"消耗量含量丢失", nullptr);
    CStringW content = field->ToString();
    amount = 0;
    if (!content.IsEmpty()) {
        formula.Replace(FieldKey(FieldNo::Content), L"1*(" + content + L")");
        if (!calc.AnalyseFormula(formula)) return false;
        CVxList<CStringW> variables;
        calc.GetVariableList(variables);
        for (int i = 0; i < variables.GetCount(); ++i)
            if (variables[i] == kParentAmountVariable)
                calc.SetVariableValue(variables[i], parentAmount);
        if (!calc.CalculateAnalyse(amount)) return false;
    }
    amount = DataConvert::FloatRound2(amount, 3);
    return true;
}

// --- follow-ups ---

int SplitFlag(IParallelNode* node) {
    return HasTypedAccess(node) ? vxpw::FieldInt(node, FieldKey(FieldNo::SplitFlag)) : 0;
}

bool IsWastageWithTypedAccess(IParallelNode* node) {
    return HasTypedAccess(node) && node->GetType() == NodeType::Wastage;
}

// A consumption item nested in a split consumption item.
bool IsPartOfSplitItem(IParallelNode* node) {
    IParallelNode* parent = node ? node->GetParent() : nullptr;
    return IsWastageWithTypedAccess(node) && IsWastageWithTypedAccess(parent) &&
           SplitFlag(parent) == 1;
}

void ReportFeatureChange(IParallelNode* node) {
    if (IPwProjectAccessService* service = vxpw::GetPwProjectAccessService())
        service->RefreshNode(node);
}

// What a command's first run found of the split state: whether its item was split (its own
// split cost follows a tax coefficient change) and whether it was a part of a split item (the
// parent's cost follows a price change). A redo runs the command again and an undo follows it
// up; both decide as the first run did, since the flags may have been set since by a command
// that writes them directly (the delete command sets a split flag by its rule). Kept beside
// the commands, so that the exported class keeps its layout.
struct SplitState {
    bool split;
    bool partOfSplit;
};

std::unordered_map<const CModifyWstCmd_PW*, SplitState>& FirstRuns() {
    static std::unordered_map<const CModifyWstCmd_PW*, SplitState> runs;
    return runs;
}

// The state the command's first run found, noted now when this is its first run.
const SplitState& SplitStateOfFirstRun(const CModifyWstCmd_PW* command, IParallelNode* node) {
    auto it = FirstRuns().find(command);
    if (it == FirstRuns().end())
        it = FirstRuns()
                 .emplace(command, SplitState{SplitFlag(node) == 1, IsPartOfSplitItem(node)})
                 .first;
    return it->second;
}

bool RanUnsplit(const CModifyWstCmd_PW* command) {
    auto it = FirstRuns().find(command);
    return it != FirstRuns().end() && !it->second.split;
}

}  // namespace

CModifyWstCmd_PW::CModifyWstCmd_PW(IParallelNode* node, const ModifyDataValue& record,
                                   const wchar_t* speType, IShowDialogEvent* event)
    : CModifyWstCmd(node, record, speType, event, true) {}

CModifyWstCmd_PW::CModifyWstCmd_PW(IParallelNode* node,
                                   const CSimpleArray<ModifyDataValue>& records,
                                   const wchar_t* speType, IShowDialogEvent* event)
    : CModifyWstCmd(node, records, speType, event, true) {}

CModifyWstCmd_PW::~CModifyWstCmd_PW() {
    FirstRuns().erase(this);
}

IProjectItem* CModifyWstCmd_PW::GetParentItem(IParallelNode* node) {
    if (!common::filter::CFilterFun::WastageOrBillFilter(node, nullptr)) return nullptr;
    for (IParallelNode* n = node->GetParent(); n; n = n->GetParent())
        if (auto* item = dynamic_cast<IProjectItem*>(n)) return item;
    return nullptr;
}

double CModifyWstCmd_PW::CalclatorInnerAmount(const CStringW& text) {
    return InnerAmount(text);
}

bool CModifyWstCmd_PW::UpadateItemAmount(IParallelNode* start) {
    vxpw::AmountPath<AmountFrame> path;
    // Opens a node's children for update; false when the node cannot be walked. A child item
    // listed by its frame's node has the same project item above it, found without a climb.
    auto enter = [&](IParallelNode* node, AmountFrame* from) {
        if (!node || !HasTypedAccess(node)) return false;
        IProjectItem* projectItem = nullptr;
        if (from && node->GetParent() == from->node &&
            common::filter::CFilterFun::WastageOrBillFilter(node, nullptr) &&
            !vxpw::NodeCast<IProjectItem>(from->node))
            projectItem = from->projectItem;
        else
            projectItem = GetParentItem(node);
        if (!projectItem) return false;
        // The speciality is the project item's, read again only for another project item.
        path.Enter({node,
                    projectItem,
                    vxpw::FieldDouble(node, FieldKey(FieldNo::Amount)),
                    from && from->projectItem == projectItem
                        ? from->speType
                        : projectItem->GetItemProperty(kSpecialityProperty),
                    {},
                    0});
        return true;
    };
    if (!enter(start, nullptr)) return false;

    frond::parallel::CFormulaCalculator2 calc;
    bool answer = true;
    // Ends the node on top: the start node's answer is the operation's, the others' are unused.
    auto leave = [&](bool result) {
        if (path.IsStart()) answer = result;
        path.Leave();
    };
    while (!path.Empty()) {
        AmountFrame& frame = path.Top();
        if (frame.next >= frame.children.GetCount()) {
            leave(true);
            continue;
        }
        IParallelNode* child = frame.children[frame.next++];
        IParallelNode* item = ItemOf(child);
        if (!item || path.Contains(item)) continue;
        double amount = 0;
        if (!ChildAmount(calc, child, item, frame.parentAmount, amount)) {
            leave(false);
            continue;
        }
        RunNested(new common::cmd::CModifyWstCmd(
            item, ModifyDataValue(2, NumberText(amount), FieldKey(FieldNo::Amount)), frame.speType,
            nullptr, true));
        enter(item, &frame);
    }
    return answer;
}

void CModifyWstCmd_PW::ExecuteCommand() {
    vxpw::RefuseAmountTexts(m_arrModify);
    RefuseRelationCodes(m_arrModify);
    CModifyWstCmd::ExecuteCommand();
}

void CModifyWstCmd_PW::UpdateParentRelation(IParallelNode* node, CStringW code) {
    const CStringW projectId = m_pNode ? m_pNode->GetProjectId() : L"";
    const RelationScope scope = ProxyScope(projectId, node);
    const CStringW content = ContentOf(scope.item);
    if (!scope.parent) return;
    double t = ParentAmount(projectId, scope.parent, node);
    if (CountsParentAsOne(projectId, node, scope)) t = 1;

    const CStringW converted =
        IsPerUnitCode(code) ? PerUnitContent(content, t) : TotalContent(content, t);
    WriteConvertedRelation(scope.item, code, converted);
}

void CModifyWstCmd_PW::UnDoUpdateParentRelation(IParallelNode* node, CStringW code) {
    const CStringW projectId = m_pNode ? m_pNode->GetProjectId() : L"";
    const RelationScope scope = ProxyScope(projectId, node);
    const CStringW content = ContentOf(scope.item);
    if (!scope.parent) return;
    const double t = ParentAmount(projectId, scope.parent, node);

    const bool perUnit = IsPerUnitCode(code);
    const CStringW restored =
        perUnit ? RestoredPerUnitContent(content, t) : RestoredTotalContent(content);
    WriteRestoredRelation(scope.item, code, restored, perUnit ? L"含量*父级量" : L"含量");
}

void CModifyWstCmd_PW::WriteConvertedRelation(IParallelNode* item, const CStringW& code,
                                              const CStringW& content) {
    FollowingFields fields;
    CStringW error;
    if (!DeriveFollowingFields(item, code, content, fields, error)) AbandonRelationChange(error);
    RunNested(new ZjFrondEx::cmd::CModifyCmd(
        item, RelationRecords(content, fields.rootFormula, fields.amount, fields.multiFormula)));
    UpadateItemAmount(item);
}

void CModifyWstCmd_PW::WriteRestoredRelation(IParallelNode* item, const CStringW& code,
                                             const CStringW& content, const wchar_t* formula) {
    // The execution rewrote the item through nested commands, and their undo has given back
    // every field it had: a re-derivation would only overwrite the restored values.
    if (RestoredByNestedUndo(item)) return;
    FollowingFields fields;
    CStringW error;
    // The restored values stay as they are when the amount cannot be computed.
    if (!DeriveFollowingFields(item, code, content, fields, error)) {
        ShowFormulaError(error);
        return;
    }
    RunNested(new ZjFrondEx::cmd::CModifyCmd(
        item, RelationRecords(content, formula, fields.amount, fields.multiFormula)));
}

void CModifyWstCmd_PW::ExecuteComplate() {
    CModifyWstCmd::ExecuteComplate();
    ExecuteComplateEx();
}

void CModifyWstCmd_PW::ExecuteComplateEx() {
    for (int i = 0; i < m_arrModify.GetSize(); ++i) {
        const ModifyDataValue& record = m_arrModify[i];
        const int k = ZjFrondEx::Enum::Text2eQuantityFieldType(record.key);
        // Through the sub-command manager, so that the undo gives the previous cost back
        // exactly, also one that was not computed from the parts.
        const bool price = k == FieldNo::MarketPrice || k == FieldNo::BudgetPrice;
        if (price && SplitStateOfFirstRun(this, m_pNode).partOfSplit)
            CToolKit::UpdateSplitCost(m_pNode->GetParent(), &m_subCmdMgr, m_strSpeType);
        if (k == FieldNo::TaxCoefficient && SplitStateOfFirstRun(this, m_pNode).split)
            CToolKit::UpdateSplitCost(m_pNode, &m_subCmdMgr, m_strSpeType);
        if (k == FieldNo::Feature) ReportFeatureChange(m_pNode);
    }
}

void CModifyWstCmd_PW::ExecuteUndo() {
    RestoredByUndoScope restored(m_subCmdMgr);
    CModifyWstCmd::ExecuteUndo();
    ExecuteUndoComplate();
}

void CModifyWstCmd_PW::ExecuteUndoComplate() {
    for (int i = 0; i < m_arrModify.GetSize(); ++i) {
        const ModifyDataValue& record = m_arrModify[i];
        const int k = ZjFrondEx::Enum::Text2eQuantityFieldType(record.key);
        if (k == FieldNo::Feature) ReportFeatureChange(m_pNode);
        // A cost the execution wrote is back already; one it did not write is recomputed,
        // unless the execution found the item unsplit: its flag then reads 1 only since a later
        // command set it directly, and a cost computed now would not be the one there was.
        if (k == FieldNo::TaxCoefficient && SplitFlag(m_pNode) == 1 &&
            !RestoredByNestedUndo(m_pNode) && !RanUnsplit(this))
            CToolKit::UpdateSplitCost(m_pNode);
    }
}
