// The consumption-item modify command of distribution-network estimates.
#pragma once

#include "../frame/export.h"
#include "domain/modify_wst_cmd.h"
#include "frond/node.h"
#include "frond/node_views.h"
#include "frond/command_base.h"
#include "frond/modify_record.h"

// Changes fields of a consumption item or of a consumption-item proxy. The host's base command
// writes the values; this class converts the content between the per-unit and the total form
// when the item's relation to its parent changes, rebuilds formula, amount and multi-formula,
// recomputes the amounts of every consumption item below, and keeps split costs and the
// project-access service up to date after execution and undo. The base calls the relation
// operations only when the relation code changes its meaning ("1", per unit, against any other
// code, a total), so a change between two codes of one meaning converts nothing. An amount that
// is no number and a relation code that is no integer are refused.
class VXPW_API CModifyWstCmd_PW : public common::cmd::CModifyWstCmd {
public:
    // The node, one modification or a list of them, the speciality type text of the enclosing
    // project item and the host's dialog event; the base follows up (bFollow true).
    CModifyWstCmd_PW(frond::parallel::IParallelNode* node,
                     const ZjFrondEx::cmd::ModifyDataValue& record, const wchar_t* speType,
                     ZjFrondEx::cmd::IShowDialogEvent* event = nullptr);
    CModifyWstCmd_PW(frond::parallel::IParallelNode* node,
                     const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records,
                     const wchar_t* speType, ZjFrondEx::cmd::IShowDialogEvent* event = nullptr);
    ~CModifyWstCmd_PW() override;

protected:
    // The first project item above a consumption item or bill; null for other nodes.
    model::quantity::IProjectItem* GetParentItem(frond::parallel::IParallelNode* node);
    // Recomputes the amounts of the consumption items below node from their own formulas,
    // depth first. False when node cannot be walked or a direct child's formula does not parse
    // or evaluate. Throws "消耗量含量丢失" for an item without a content field.
    bool UpadateItemAmount(frond::parallel::IParallelNode* node);
    // The value of a constant content expression, 0 otherwise.
    double CalclatorInnerAmount(const CStringW& text);
    // Split costs after changes of 89/90 (parent) and 132 (own), through the sub-command
    // manager; 68 goes to the project-access service.
    void ExecuteComplateEx();

    // Refuses, before the base writes anything, an amount text that is no number and a relation
    // code that is no integer (a box, and the command is abandoned); then the base's execution.
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    void ExecuteComplate() override;
    // After undo: 68 goes to the project-access service; 132 recomputes the own split cost unless
    // the undo of the execution's cost update gave it back or the execution found the item
    // unsplit.
    virtual void ExecuteUndoComplate();
    // Converts the content for the new relation code and rebuilds the item's derived fields;
    // a formula error shows "公式编辑错误" and abandons the command.
    void UpdateParentRelation(frond::parallel::IParallelNode* node, CStringW code) override;
    // Re-derives the item's fields from the restored content under the previous relation code,
    // unless the undo of the execution's nested commands has given the item back already.
    void UnDoUpdateParentRelation(frond::parallel::IParallelNode* node, CStringW code) override;

    // Writes the converted content with the fields that follow from it and updates the amounts
    // below the item; a formula error abandons the command.
    void WriteConvertedRelation(frond::parallel::IParallelNode* item, const CStringW& code,
                                const CStringW& content);
    // Writes the restored content with the undo's formula and the amount and multi-formula
    // that follow; a formula error leaves the restored values as they are, and so does an item
    // that the undo of the nested commands gave back.
    void WriteRestoredRelation(frond::parallel::IParallelNode* item, const CStringW& code,
                               const CStringW& content, const wchar_t* formula);
};
