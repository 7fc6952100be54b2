// The domain's cost, split and project-content routines.
#pragma once

#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/node.h"
#include "frond/text.h"

// Cost, split and project-content routines.
class HOST_API CToolKit {
public:
    // Writes the split cost of a node directly: 90 (89) = round2(sum of content x child's 90 (89)
    // over children 5, 8, 13, x own 132 (1 if absent)).
    static void UpdateSplitCost(frond::parallel::IParallelNode* node);
    // The same values, written by one undoable modify command run on mgr.
    static void UpdateSplitCost(frond::parallel::IParallelNode* node,
                                frond::commkit::CommandManager* mgr, CStringW speText);
    // Recomputes the cost 41 of the first norm item above the resource, undoably on mgr.
    static void UpdateRationCostByRCJ(frond::parallel::IParallelNode* resource,
                                      frond::commkit::CommandManager* mgr, CStringW speText);
    // The norm cost: sum of amount x 90 over its children 7, 8, 9, rounded to 2 decimals.
    static double CalcRationCost(frond::parallel::IParallelNode* norm, const CStringW& reason);
    // Per node: "配合规模" = round2(sum of 6 x 90 over its uncalculated materials), undoably on
    // mgr.
    static void UpdateCooperateScale(CVxList<frond::parallel::IParallelNode*> nodes,
                                     frond::commkit::CommandManager* mgr, CStringW speText);
    // sum = the amounts of the bill's consumption items whose 60 equals content.
    static void GetPrjContentSumAmount(frond::parallel::IParallelNode* bill, CStringW content,
                                       double& sum);
    // The first bill item climbing from the (former) parent, or null.
    static frond::parallel::IParallelNode* GetParentBillNode(frond::parallel::IParallelNode* node);
    // "工程阶段" is "招标控制价" or "投标报价".
    static bool IsEleToZtb(CStringW projectId);
};
