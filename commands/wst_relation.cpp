/*
 * Works out which values a consumption item's fields take when its relation code or content
 * changes, and remembers which nodes a running undo gives back. A code is first checked as an
 * integer, then code, content and the item's unit yield the root formula, and that yields the
 * amount; the multi-formula follows from the content alone. The results go back to the caller as
 * values or as a record list. The one piece of shared state is a thread-local pointer that is set
 * while a RestoredByUndoScope lives.
 */
#include "wst_relation.h"

#include "formula_errors.h"

#include "os/message_box.h"
#include "solvane/display.h"
#include "frond/convert.h"
#include "frond/formula.h"
#include "domain/quantity.h"
#include "domain/pw_toolkits.h"
#include "frond/exception.h"
#include "frond/modify_record.h"
#include "frond/revise_event.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"

namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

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
    // An integer code reads as itself, its sign included.
    const int first = code.GetLength() > 1 && code[0] == L'-' ? 1 : 0;
    int value = 0;
    for (int i = first; i < code.GetLength(); ++i) {
        const wchar_t c = code[i];
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > 100000000) break;
    }
    return first ? -value : value;
}

bool IsIntegerCode(const CStringW& code) {
    const int n = code.GetLength();
    const int first = n > 0 && code[0] == L'-' ? 1 : 0;
    if (first == n) return false;
    if (code[first] == L'0') return n == 1;  // "0" only: no "-0", no leading zero
    long long value = 0;
    for (int i = first; i < n; ++i) {
        if (code[i] < L'0' || code[i] > L'9') return false;
        value = value * 10 + (code[i] - L'0');
        // Checking at each digit keeps the sum far below the long long limit, however long the
        // text is.
        if (value > 2147483648LL) return false;
    }
    // The magnitude 2147483648 fits an int only with a minus sign, so "-2147483648" passes and
    // "2147483648" does not.
    return first == 1 || value <= 2147483647LL;
}

void RefuseRelationCodes(const Records& records) {
    const CStringW& key = FieldKey(FieldNo::Relation);
    for (int i = 0; i < records.GetSize(); ++i) {
        // A code such as "01" would be read two ways: IsPerUnitCode compares text and calls it a
        // total, while RelationValue gives 1.
        if (records[i].key != key || IsIntegerCode(records[i].newValue)) continue;
        CStringW text;
        text.Format(L"%s“%s”不是整数，请重新编辑！", key.GetString(),
                    records[i].newValue.GetString());
        AbandonWithBox(text);
    }
}

CStringW ContentOf(IParallelNode* item) {
    return vxpw::FieldText(item, FieldKey(FieldNo::Content));
}

double ParentAmount(const CStringW& projectId, IParallelNode* parent, IParallelNode* node) {
    // The field is read first because its value is what the project call below starts from.
    double t = vxpw::FieldDouble(parent, FieldKey(FieldNo::Amount));
    pw::quantity::GetParentNodeAmount(projectId, node, t);
    return t;
}

bool StripParentFactor(const CStringW& content, double t, CStringW& remainder) {
    // The leading "*" is part of the match, so with t = 4 the content "2*4" gives "2", but "2*14"
    // does not match.
    const CStringW factor = L"*" + NumberText(t);
    const int rest = content.GetLength() - factor.GetLength();
    if (rest <= 0 || content.Right(factor.GetLength()) != factor) return false;
    CStringW single = content.Left(rest);
    // "1+2*4" is 9, but splitting it into "1+2" and 4 would mean 12, so such a content is left
    // whole. The remainder is assigned only on success.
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
    // Code and content come from the caller, since the item's own fields may still hold the old
    // ones; only the unit is read here.
    FormulaRelate relate{vxpw::FieldText(item, FieldKey(FieldNo::Unit)), RelationValue(code),
                         content};
    out.rootFormula = common::tool::UpdateRootNodeFormula(item, relate);
    out.amount = 0;
    // An empty root formula is no error: the amount stays 0 and the multi-formula is still
    // derived.
    if (!out.rootFormula.IsEmpty()) {
        error = pw::quantity::CalcWastageAmount(out.rootFormula, content, item, out.amount);
        // On this return the root formula in out is already the new one but the multi-formula is
        // not, so out must not be used.
        if (!error.IsEmpty()) return false;
    }
    // The value paired with the content is that of the content alone: "2*4" goes with 8, and a
    // content with variables goes with 0.
    out.multiFormula =
        CVxPwCommToolkit::UpdateMultiFormula(content, NumberText(InnerAmount(content)));
    return true;
}

Records RelationRecords(const CStringW& content, const CStringW& formula, double amount,
                        const CStringW& multiFormula) {
    // The relation code itself has no record here; the caller has to see to it separately.
    Records records;
    records.Add(ModifyDataValue(3, content, FieldKey(FieldNo::Content)));
    records.Add(ModifyDataValue(3, formula, FieldKey(FieldNo::Formula)));
    records.Add(ModifyDataValue(2, NumberText(amount), FieldKey(FieldNo::Amount)));
    records.Add(ModifyDataValue(3, multiFormula, FieldKey(FieldNo::MultiFormula)));
    return records;
}

namespace {

// Points into the innermost living RestoredByUndoScope and owns nothing; null means that no undo
// is running on this thread.
thread_local const std::unordered_set<IParallelNode*>* t_restoredByUndo = nullptr;

}  // namespace

RestoredByUndoScope::RestoredByUndoScope(frond::commkit::CommandManager& nested)
    : previous_(t_restoredByUndo) {
    // The nodes are collected once, here, so the nested commands must still be in the manager when
    // the scope is made. Commands that are no IReviseEvent, or have no node list, add nothing.
    for (int i = 0; i < nested.GetCount(); ++i) {
        auto* event = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(nested.GetAt(i));
        CVxList<IParallelNode*>* dealt = event ? event->GetDealNodeList() : nullptr;
        for (int j = 0; dealt && j < dealt->GetCount(); ++j) nodes_.insert(dealt->GetAt(j));
    }
    t_restoredByUndo = &nodes_;
}

RestoredByUndoScope::~RestoredByUndoScope() {
    // Putting the outer list back requires scopes to end in reverse order of their making, which
    // local variables guarantee even when an exception passes through.
    t_restoredByUndo = previous_;
}

bool RestoredByNestedUndo(IParallelNode* node) {
    return t_restoredByUndo && t_restoredByUndo->count(node) > 0;
}

void ShowFormulaError(const CStringW& error) {
    // Unlike AbandonRelationChange, this returns once the box is closed, and the command goes on.
    MessageBoxW(rcp::swt::widgets::Display::getDefault()->getModalShellHandle(), error,
                kFormulaErrorCaption, MB_ICONINFORMATION | MB_OK);
}

void AbandonRelationChange(const CStringW& error) {
    AbandonWithBox(error);
}

}  // namespace vxpw::wst
