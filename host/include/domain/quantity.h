// Amount formulas and amounts of consumption items: the root formula of an item, the amount its
// formula gives, and the parent amount that applies to a node in a (sub-)project.
#pragma once

#include "frond/node.h"
#include "frond/text.h"

// What the root formula of an item is built from: its unit text, the relation code as an integer
// (1: the content is per unit of the parent's amount) and the content text.
struct HOST_API FormulaRelate {
    CStringW unit;
    int relation = 0;
    CStringW content;
};

namespace common::tool {

// "" for an empty content, "含量*父级量" for relation 1, else "含量" (the unit is unused).
// Recorded as "UpdateRootNodeFormula" {unit, relation, content}; the record is kept (see below).
HOST_API CStringW UpdateRootNodeFormula(frond::parallel::IParallelNode* node,
                                        FormulaRelate& relate);
// The same rule applied to the node's own 131 and 8; a bill (3) answers "含量", followed by
// "/" + f when the flag is set and the unit's leading number f is above 1 ("100m" -> "含量/100").
// Writes nothing. Recorded as "UpdateRootNodeFormula(flag)".
HOST_API CStringW UpdateRootNodeFormula(frond::parallel::IParallelNode* node, bool bDivideByUnit);

// Identical to pw::quantity::CalcWastageAmount.
HOST_API CStringW CalcWastageAmount(const CStringW& formula, const CStringW& content,
                                    frond::parallel::IParallelNode* item, double& amount);
// The formula is the node's 7, or UpdateRootNodeFormula(node, true) when that is empty; then as
// the formula form.
HOST_API CStringW CalcWastageAmount(frond::parallel::IParallelNode* node, const CStringW& content,
                                    double& amount);

}  // namespace common::tool

namespace pw::quantity {

// Evaluates formula with each content key text replaced by "(" + content + ")" ("(0)" when the
// content is empty) and "父级量" set to the item's parent amount (the parent of the item's proxy
// when it has one, else its own parent: 1 under types 1 and 2, else that parent's 6 passed
// through GetParentNodeAmount). Answers "" and sets amount (unrounded) on success; otherwise the
// reason ("计算式为空", "变量“X”无法识别" or the calculator's text) with amount unchanged.
HOST_API CStringW CalcWastageAmount(const CStringW& formula, const CStringW& content,
                                    frond::parallel::IParallelNode* item, double& amount);

// Replaces amount by the sub-project amount that the batch model keeps under "数量" for the
// nearest bill above the node, when projectId names a sub-project of that bill's project and the
// bill's value table holds one; otherwise leaves it. Recorded as "GetParentNodeAmount"
// {projectId, amount in, amount out}.
HOST_API void GetParentNodeAmount(const wchar_t* projectId, frond::parallel::IParallelNode* node,
                                  double& amount);

}  // namespace pw::quantity
