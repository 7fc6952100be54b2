// The scheme item modify command, and the routine that recomputes one node's amount.
#pragma once

#include "../frame/export.h"
#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"
#include "frond/node.h"
#include "frond/node_views.h"

// Changes fields of a scheme item: a consumption item or a consumption-item proxy. The host's
// base command writes the values; this class keeps what follows from them consistent: a new
// amount flows down to the consumption items below (each child's amount is its own formula
// evaluated with the parent's amount), a new unit sets the unit weight from the unit table and
// recomputes formula and amount, a new content or multi-formula recomputes formula and amount
// (and, for an item of type 4, the amounts of the nodes it lists); a content given through a
// proxy stays the proxy's, and the item's amount follows the item's own content. An amount text
// that is no number is refused with the formula box and the command is abandoned, nothing
// written. Every follow-up change runs as
// a nested command on the command's own sub-command manager, so that undo, which undoes them
// newest first before the base restores the requested fields, gives the project back exactly.
class VXPW_API CSchemeItemModifyCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    CSchemeItemModifyCmd(frond::parallel::IParallelNode* node,
                         const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records);
    CSchemeItemModifyCmd(frond::parallel::IParallelNode* node,
                         const ZjFrondEx::cmd::ModifyDataValue& record);
    // Destroys the sub-command manager, and with it every nested command it holds.
    ~CSchemeItemModifyCmd() override;

    void ExecuteCommand() override;
    void ExecuteUndo() override;

    // The manager that runs and owns the nested commands (for inspection).
    frond::commkit::CommandManager* GetSubCommandManager() { return &m_subCmdMgr; }

private:
    // The first project item above a consumption item or bill; null for other nodes.
    model::quantity::IProjectItem* GetParentItem(frond::parallel::IParallelNode* node);
    // Sets the unit weight (32) of the item from the unit: t and 吨 1000, kg and 公斤 1, 斤 0.5;
    // other units, and items that are not of type 5, keep theirs.
    void UpdateItemDZ(CStringW unit);
    // Rebuilds the item's formula from its relation and content and recomputes its amount. An
    // amount that cannot be computed is shown in a box and abandons the command (throws).
    void UpdateItemUnit();
    // Recomputes the amounts of the consumption items below the node from their own formulas and
    // the new parent amounts, all the way down; false when the node cannot be walked. A formula
    // that cannot be evaluated is shown in a box and abandons the command, an item without a
    // content field abandons it with "消耗量含量丢失" (both throw frond::Exception).
    bool UpadateItemAmount(frond::parallel::IParallelNode* node);
    // Rebuilds the item's formula and recomputes its amount with the given content, or, when the
    // node is a proxy (whose own content the given one is), with the item's own content, so that
    // the item's amount always follows from its own content and formula; for a node of type 4,
    // also the amounts of the nodes it lists. An amount that cannot be computed is shown in a box
    // and abandons the command.
    void ModifyItemFormula(frond::parallel::IParallelNode* node, const CStringW& content);
    // Undoes the nested commands of the execution, newest first.
    void UnDoUpdateAmount();

    // The consumption item the command's node stands for: the node, or a proxy's item.
    frond::parallel::IParallelNode* ItemOfNode(frond::parallel::IParallelNode* node);
    // Writes the item's root formula through a nested command and answers it.
    CStringW WriteRootFormula(frond::parallel::IParallelNode* item);
    // Sets the item's amount through a nested scheme item command.
    void SetItemAmount(frond::parallel::IParallelNode* item, double amount);
    void RunNested(frond::commkit::CommandBase* command) {
        m_subCmdMgr.Execute(command, true, false);
    }

    frond::commkit::CommandManager m_subCmdMgr;
};

namespace VxPwCommonComand {

// Recomputes the node's amount from its formula (or its root formula) and its field "含量", and
// writes it into "数量" through a modify command run on the manager. Only nodes of type 5 and 13
// are recomputed; without a manager, or when the formula cannot be evaluated, nothing changes.
VXPW_API void UpdateChildAmount(frond::commkit::CommandManager* manager,
                                frond::parallel::IParallelNode* node);

}  // namespace VxPwCommonComand
