/*
 * Brings amounts up to date after fields of an item were modified. FollowUpModifiedItem reads the
 * modify records to see what changed, recomputes the node's own amount when its content or formula
 * did, and, if the amount changed, has RecomputeBelow derive the amounts under it level by level.
 * Writes go through the caller's CommandManager as CModifyCmd, kept for undo and without
 * notification. The records must already carry their old values, because a change is judged by
 * comparing newValue with oldValue.
 */
#include "standin/wst_follow_up.h"

#include <unordered_set>
#include <vector>

#include "domain/pw_toolkits.h"
#include "domain/quantity.h"
#include "frond/convert.h"
#include "frond/exception.h"
#include "frond/formula.h"
#include "frond/modify_cmd.h"
#include "frond/node_views.h"
#include "frond/tree.h"
#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/node_cast.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::ModifyDataValue;

namespace host {

namespace {

constexpr int kAmount = 6;
constexpr int kFormula = 7;
constexpr int kContent = 8;
constexpr int kMultiFormula = 64;
constexpr const wchar_t* kParentAmountVariable = L"父级量";

// A record for the field is not enough: its new value must differ from the old one, so writing the
// same value again triggers nothing.
bool Changed(const CSimpleArray<ModifyDataValue>& records, int field) {
    for (int i = 0; i < records.GetSize(); ++i)
        if (records[i].key == FieldKey(field) && records[i].newValue != records[i].oldValue)
            return true;
    return false;
}

// The value of a constant expression, 0 for anything else.
double ConstantValue(const CStringW& text) {
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(text)) return 0;
    CVxList<CStringW> variables;
    if (calc.GetVariableList(variables) > 0) return 0;
    double value = 0;
    return calc.CalculateAnalyse(value) ? value : 0;
}

// Shows the error and then throws, so RecomputeAmount stops before it writes anything to the node.
[[noreturn]] void Abandon(const CStringW& error) {
    MessageBoxW(rcp::swt::widgets::Display::getDefault()->getModalShellHandle(), error,
                L"公式编辑错误", MB_ICONINFORMATION | MB_OK);
    throw frond::Exception(error, nullptr);
}

// Unlike Changed, this also counts a record whose value stayed the same: the caller supplied the
// amount, and that is reason enough not to compute it.
bool Given(const CSimpleArray<ModifyDataValue>& records, int field) {
    for (int i = 0; i < records.GetSize(); ++i)
        if (records[i].key == FieldKey(field)) return true;
    return false;
}

// The node's amount and multi-formula from its content and formula (the root formula when it
// has none); an amount given with the content stands. Answers whether the amount changed.
bool RecomputeAmount(IParallelNode* node, bool amountGiven, frond::commkit::CommandManager& mgr) {
    const CStringW content = FieldText(node, FieldKey(kContent));
    CStringW formula = FieldText(node, FieldKey(kFormula));
    if (formula.IsEmpty()) formula = common::tool::UpdateRootNodeFormula(node, true);
    double amount = 0;
    if (!amountGiven && !formula.IsEmpty()) {
        CStringW error = pw::quantity::CalcWastageAmount(formula, content, node, amount);
        if (!error.IsEmpty()) Abandon(error);
    }
    // Read before the command runs; an amount recomputed to the same text then causes no walk
    // below.
    const CStringW before = FieldText(node, FieldKey(kAmount));
    CSimpleArray<ModifyDataValue> records;
    if (!amountGiven) records.Add(ModifyDataValue(2, NumberText(amount), FieldKey(kAmount)));
    // Kind 3 is stored as text, while the amount's kind 2 becomes a double when the whole text is
    // a number.
    records.Add(ModifyDataValue(
        3, CVxPwCommToolkit::UpdateMultiFormula(content, NumberText(ConstantValue(content))),
        FieldKey(kMultiFormula)));
    mgr.Execute(new ZjFrondEx::cmd::CModifyCmd(node, records), true, false);
    return FieldText(node, FieldKey(kAmount)) != before;
}

// A consumption item or bill with a project item above it: a node the amounts below follow. A
// node whose parent carries them, and is no project item itself, has that project item above
// it too: no climb.
bool CarriesAmountsBelow(IParallelNode* node, IParallelNode* carryingParent) {
    if (!node || !NodeCast<ZjFrondEx::data::IParallelNodeEx>(node)) return false;
    if (!common::filter::CFilterFun::WastageOrBillFilter(node, nullptr)) return false;
    if (carryingParent && node->GetParent() == carryingParent &&
        !NodeCast<model::quantity::IProjectItem>(carryingParent))
        return true;
    for (IParallelNode* n = node->GetParent(); n; n = n->GetParent())
        if (NodeCast<model::quantity::IProjectItem>(n)) return true;
    return false;
}

// The child's amount from its own formula with the item's content and the parent amount.
bool ChildAmount(IParallelNode* child, IParallelNode* item, double parentAmount, double& amount) {
    CStringW formula = FieldText(child, FieldKey(kFormula));
    ZjFrondEx::data::CObject* field = item->GetFieldValue(FieldKey(kContent));
    if (!field) throw frond::Exception(L"消耗量含量丢失", nullptr);
    const CStringW content = field->ToString();
    amount = 0;
    // Empty content means an amount of 0, without looking at the formula.
    if (!content.IsEmpty()) {
        // The brackets keep the content together as one factor: with content 2+3, a formula of the
        // content key times 4 becomes 1*(2+3)*4 = 20, where bare text would read 2+3*4 = 14.
        formula.Replace(FieldKey(kContent), L"1*(" + content + L")");
        frond::parallel::CFormulaCalculator2 calc;
        if (!calc.AnalyseFormula(formula)) return false;
        CVxList<CStringW> variables;
        calc.GetVariableList(variables);
        for (int i = 0; i < variables.GetCount(); ++i)
            if (variables[i] == kParentAmountVariable)
                calc.SetVariableValue(variables[i], parentAmount);
        if (!calc.CalculateAnalyse(amount)) return false;
    }
    amount = frond::commkit::DataConvert::FloatRound2(amount, 3);
    return true;
}

// One level of the walk: a node, its amount as read on entry, the consumption children listed
// then, and the index of the next child to handle.
struct Frame {
    IParallelNode* node;
    double amount;
    std::vector<IParallelNode*> children;
    size_t next = 0;
};

// Depth first without recursion; an item already on the path is not entered again, and a
// formula that does not evaluate ends its level.
void RecomputeBelow(IParallelNode* start, frond::commkit::CommandManager& mgr) {
    std::vector<Frame> path;
    std::unordered_set<IParallelNode*> onPath;
    // Reads the amount from the node, so a node must be entered after its new amount has been
    // written, or its children would be computed from the old one.
    auto enter = [&](IParallelNode* node, IParallelNode* from) {
        if (!CarriesAmountsBelow(node, from)) return;
        Frame frame{node, FieldDouble(node, FieldKey(kAmount)), {}, 0};
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (common::filter::CFilterFun::WastageOrProxyFilter(node->GetChild(i), nullptr))
                frame.children.push_back(node->GetChild(i));
        onPath.insert(node);
        path.push_back(std::move(frame));
    };
    auto leave = [&] {
        onPath.erase(path.back().node);
        path.pop_back();
    };
    enter(start, nullptr);
    while (!path.empty()) {
        // The enter call below can grow path and move its frames, so this reference must not be
        // used after it.
        Frame& frame = path.back();
        if (frame.next >= frame.children.size()) {
            leave();
            continue;
        }
        IParallelNode* child = frame.children[frame.next++];
        auto* proxy = NodeCast<model::quantity::IWastageProxy>(child);
        // For a proxy the new amount is written to the real item, and the walk continues under
        // that item.
        IParallelNode* item = proxy ? proxy->GetRealWastage() : child;
        // The set holds the current path and not everything visited: it stops endless loops
        // through proxies, yet an item reached by two branches is recomputed in each, and the last
        // write stands.
        if (!item || !NodeCast<ZjFrondEx::data::IParallelNodeEx>(item) || onPath.count(item))
            continue;
        double amount = 0;
        if (!ChildAmount(child, item, frame.amount, amount)) {
            leave();
            continue;
        }
        mgr.Execute(new ZjFrondEx::cmd::CModifyCmd(
                        item, ModifyDataValue(2, NumberText(amount), FieldKey(kAmount))),
                    true, false);
        enter(item, frame.node);
    }
}

}  // namespace

void FollowUpModifiedItem(IParallelNode* node, const CSimpleArray<ModifyDataValue>& records,
                          frond::commkit::CommandManager& mgr) {
    if (!node || !dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return;
    bool amountChanged = Changed(records, kAmount);
    // RecomputeAmount stands left of the || so that it runs even when the amount record alone
    // already counts as a change.
    if ((Changed(records, kContent) || Changed(records, kFormula)) &&
        common::filter::CFilterFun::WastageOrProxyFilter(node, nullptr))
        amountChanged = RecomputeAmount(node, Given(records, kAmount), mgr) || amountChanged;
    if (amountChanged) RecomputeBelow(node, mgr);
}

}  // namespace host
