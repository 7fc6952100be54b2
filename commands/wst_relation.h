// Steps shared by the consumption-item modify commands when an item's relation to its parent
// changes: where the item and its parent are, the parent amount, the content forms and the
// fields that follow a new content. Internal to the library.
#pragma once

#include <unordered_set>

#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/modify_record.h"
#include "frond/node.h"
#include "frond/text.h"

#include "../frame/fields.h"

namespace vxpw::wst {

using frond::parallel::IParallelNode;
using Records = CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>;

// The item whose fields a relation change rewrites, the node it is edited through (a proxy, or
// null) and the parent whose amount the per-unit content refers to (null: nothing to do).
struct RelationScope {
    IParallelNode* proxy = nullptr;
    IParallelNode* item = nullptr;
    IParallelNode* parent = nullptr;
};

// The node itself, with its own parent.
RelationScope OwnScope(IParallelNode* node);

// "1": the content is per unit of the parent's amount; any other code: a total.
bool IsPerUnitCode(const CStringW& code);
// The code's leading digits (after a "-") as a decimal number, 0 when there are none: the
// integer of an integer code.
int RelationValue(const CStringW& code);
// Whether the code is an integer as it is written: "0", or digits without a leading zero after
// an optional "-", within the range of an int. Only such a code reads the same as text ("1"
// or not) and as the integer of FormulaRelate.
bool IsIntegerCode(const CStringW& code);
// Refuses, before anything is written, a list whose relation record (eQuantityFieldType 131)
// holds a code that is no integer: the box "关联父级量“x”不是整数，请重新编辑！" with the caption
// "公式编辑错误" of every refused entry of these commands, and the command is abandoned.
void RefuseRelationCodes(const Records& records);

// The item's content text, "" when absent.
CStringW ContentOf(IParallelNode* item);
// The parent's amount (0 when absent) as it applies to node in the project.
double ParentAmount(const CStringW& projectId, IParallelNode* parent, IParallelNode* node);

// The content without a trailing "*" + text(t), when it ends so and what remains is one term
// (no top-level + or -), so that remainder * t is the content's value.
bool StripParentFactor(const CStringW& content, double t, CStringW& remainder);

// The value of a constant expression, 0 for anything else.
double InnerAmount(const CStringW& text);

// Formula, amount and multi-formula that follow a new content under a relation code.
struct FollowingFields {
    CStringW rootFormula;
    double amount = 0;
    CStringW multiFormula;
};
// Computes them in the host's order (root formula, amount, multi-formula); false with the error
// text when the amount cannot be computed.
bool DeriveFollowingFields(IParallelNode* item, const CStringW& code, const CStringW& content,
                           FollowingFields& out, CStringW& error);

// The records of a relation change, in the order the item's fields are written: content 8,
// formula 7, amount 6, multi-formula 64.
Records RelationRecords(const CStringW& content, const CStringW& formula, double amount,
                        const CStringW& multiFormula);

// While a modify command is undone: the nodes its nested commands wrote, whose undo gives each
// of them back as it was, so that the undo's own re-derivation leaves them alone. One undo at a
// time runs on the host's user-interface thread; an undo inside an undo keeps its own list.
class RestoredByUndoScope {
public:
    explicit RestoredByUndoScope(frond::commkit::CommandManager& nested);
    ~RestoredByUndoScope();
    RestoredByUndoScope(const RestoredByUndoScope&) = delete;
    RestoredByUndoScope& operator=(const RestoredByUndoScope&) = delete;

private:
    std::unordered_set<IParallelNode*> nodes_;
    const std::unordered_set<IParallelNode*>* previous_;
};
// Whether a nested command of the command being undone wrote the node; false outside an undo.
bool RestoredByNestedUndo(IParallelNode* node);

// The modal box "公式编辑错误" with the error text.
void ShowFormulaError(const CStringW& error);
// Shows the box, then abandons the command so that the host rolls back every change it made,
// the relation code written by the base included.
[[noreturn]] void AbandonRelationChange(const CStringW& error);

}  // namespace vxpw::wst
