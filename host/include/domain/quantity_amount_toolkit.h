// The domain's quantity-amount toolkit: the sub-project ids of batch projects and the bill
// item's amount, content and formula rebuilt from a total.
#pragma once

#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/node.h"
#include "frond/text.h"

class HOST_API CQuantityAmountToolkit {
public:
    // Appends the ids of all sub-projects of the batch project, in the batch tree's order. The
    // texts belong to the sub-project nodes and live as long as they do. Appends nothing for a
    // project without a batch model.
    static void GetAllPcSubPrjIdList(CVxList<const wchar_t*>& out, const wchar_t* projectId);
    // Appends the ids of the sub-projects that the node covers: a sub-project (770) its own id,
    // the batch root (769) those of all its sub-projects in order; any other node appends none.
    // The texts belong to the sub-project nodes.
    static void GetSubPrjIdList(CVxList<const wchar_t*>& out, frond::parallel::IParallelNode* node);
    // The id of the one sub-project that holds an amount ("数量") in the value table of the
    // nearest bill item (the node itself, else the first bill above it); "" when there is no
    // such bill or table, or when none or several sub-projects hold one.
    static CStringW GetSubProjectId(frond::parallel::IParallelNode* node);
    // Rebuilds the bill item from a total, writing directly (no undo): amount (6) = total, content
    // (8) = the text of total x f, where f is the unit's leading number when above 1 and 1
    // otherwise, formula (7) = UpdateRootNodeFormula(bill, true). Recorded as "UpdateFormula".
    static void UpdateFormula(frond::parallel::IParallelNode* bill, double& total);
    // The same values, written by one undoable modify command (kept and owned by mgr), the amount
    // as the number of its text. Nothing without a bill or a manager. Recorded as
    // "UpdateFormula(mgr)".
    static void UpdateFormula(frond::parallel::IParallelNode* bill, double& total,
                              frond::commkit::CommandManager* mgr);
    // Writes directly the amount (6) = value and the formula (7) = the value's text. Recorded as
    // "SetBillAmountZero".
    static void SetBillAmountZero(frond::parallel::IParallelNode* bill, double value);
};
