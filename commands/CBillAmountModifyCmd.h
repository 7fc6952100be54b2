// The bill amount modify command of batch projects.
#pragma once

#include <unordered_set>
#include <vector>

#include "../frame/export.h"
#include "domain/batch_model.h"
#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"
#include "frond/node.h"
#include "frond/object.h"
#include "services/pc_model.h"

// Changes the amount or the unit of a bill item of a batch project, whose batch model keeps one
// amount per sub-project. A change of the quantity formula (eQuantityFieldType 7) is an amount
// change: the new amount is stored for the one sub-project being edited. A change of the unit
// (5) writes the unit, recomputes the bill's formula and amount, and rescales every sub-project
// amount by the ratio of the units' leading numbers (m -> 100m divides by 100) when the units
// differ by that number alone; between other units (100m -> km, t -> m) no factor is known and
// the sub-project amounts stay as they are. With the update-formula flag the bill's quantity
// formula and amount then follow the sum over all sub-projects. Any other modification is
// nothing at all.
//
// Undo gives back exactly what was there: the nested commands (the bill's formula and amount and
// what follows below it) are undone newest first, every sub-project value the command wrote is
// put back as it was (or removed again), and the base restores the unit.
class VXPW_API CBillAmountModifyCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    // The bill item, the ids of the sub-projects being edited (the texts must outlive the
    // command: the sub-project nodes own them), the modification and the update-formula flag.
    CBillAmountModifyCmd(frond::parallel::IParallelNode* bill,
                         const CVxList<const wchar_t*>& subPrjIds,
                         const ZjFrondEx::cmd::ModifyDataValue& modify, bool updateFormula);
    ~CBillAmountModifyCmd() override;

    void ExecuteCommand() override;
    void ExecuteUndo() override;
    // The bill item.
    frond::parallel::IParallelNode* GetFocusNode() override { return m_pBill; }

protected:
    // Stores the new amount for the one edited sub-project.
    void ModifyAmount();
    void UndoModifyAmount();
    // Writes the unit and rescales every sub-project amount.
    void ModifyUnit();
    void UndoModifyUnit();
    // Recomputes the bill's formula and amount after a unit change.
    void UpdateItemUnit();
    // out = the edited sub-project's amount before execution as text (0 when it has none); out is
    // left unchanged unless exactly one sub-project is edited and the bill has a value table.
    void GetOldAmount(CStringW& out);
    // Stores the amount for the sub-project in the bill's value table.
    void SetOneSubPrjBillAmount(CStringW subPrjId, double amount);
    // Rescales the amounts of the sub-projects from the leading number of the unit before (1
    // when it has none) to the target factor; nothing when either is not a positive number.
    void SetSubBillAmount(const CVxList<const wchar_t*>& subPrjIds, double& target);
    // Rebuilds the bill's formula and amount from the sum of the sub-projects' amounts.
    void UpdateFormula(const CVxList<const wchar_t*>& subPrjIds);
    // Appends "id_amount" for every sub-project amount of the node to the saved text, joined by
    // commas.
    void SetPcSubPrjBillAmount(frond::parallel::IParallelNode* node);
    // Stores the amounts of a text as SetPcSubPrjBillAmount writes it in the bill's value table;
    // entries that are not exactly "id_amount" are skipped.
    void ReSetBillPrjAmount(frond::parallel::IParallelNode* node, const CStringW& text);

    // The batch model of the bill's project, or null.
    model::pc::IPcModel* PcModel();
    // The bill's value table, or null.
    model::pc::IValueTable* ValueTable();
    // All sub-project ids of the project.
    CVxList<const wchar_t*> AllSubPrjIds();
    // Stores a value in the bill's table, keeping what it replaces for undo.
    void WriteValue(model::pc::IValueTable* table, const wchar_t* subPrjId,
                    const ZjFrondEx::data::CObject& value);
    // Puts back every value the execution wrote, newest first.
    void RestoreValues();
    // Undoes the nested commands, newest first.
    void UndoNested();

    frond::parallel::IParallelNode* m_pBill;
    CStringW m_strProjectId;
    CStringW m_strSaved;
    CStringW m_strUnitBefore;
    IPcModelService* m_pPcModelService;
    CVxList<const wchar_t*> m_subPrjIds;
    ZjFrondEx::cmd::ModifyDataValue m_modify;
    bool m_bUpdateFormula = false;

private:
    // A value as it was before the execution first wrote it.
    struct SavedValue {
        CStringW subPrjId;
        bool had;
        ZjFrondEx::data::CObject value;
    };
    std::vector<SavedValue> m_savedValues;
    std::unordered_set<CStringW> m_savedIds;
    // Runs and owns the nested commands: the bill's formula and amount.
    frond::commkit::CommandManager m_subCmdMgr;
};
