// The host's consumption-item modify command: a modify command that lets a derived class follow a
// change of the item's relation to its parent with nested commands of its own.
#pragma once

#include <vector>

#include "frond/command_manager.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"

namespace common::cmd {

// Writes the requested values like CModifyCmd. A record of eQuantityFieldType 131 carries the
// relation code: "1" means the content is per unit of the parent's amount, any other code (no
// code included) that it is a total. The relation operations follow the code's meaning, not its
// text: for each 131 record whose code changes from one meaning to the other (per unit against
// total) the command calls UpdateParentRelation(node, new code); a change between two codes of
// one meaning (0 to 2) writes the code and calls nothing, so that no content or amount is
// converted again. Then ExecuteComplate() when bFollow is set.
// Undo: the nested commands are undone newest first until none is left, the previous values are
// restored, then UnDoUpdateParentRelation(node, previous code) is called, only for the records
// the execution followed; only that order gives back the original content. Redo: the nested
// commands are undone until none is left, then the command executes again.
// Id "common.cmd.ModifyWstCmd".
class HOST_API CModifyWstCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    // Keeps the node, the record(s), the speciality type text, the dialog event (not owned) and
    // the follow-up flag; records {node, speciality, flag, keys} as "CModifyWstCmd".
    CModifyWstCmd(frond::parallel::IParallelNode* node,
                  const ZjFrondEx::cmd::ModifyDataValue& record, const wchar_t* speType,
                  ZjFrondEx::cmd::IShowDialogEvent* event = nullptr, bool bFollow = true);
    CModifyWstCmd(frond::parallel::IParallelNode* node,
                  const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records,
                  const wchar_t* speType, ZjFrondEx::cmd::IShowDialogEvent* event = nullptr,
                  bool bFollow = true);
    ~CModifyWstCmd() override;

    void ExecuteCommand() override;
    void ExecuteUndo() override;
    void ExecuteRedo() override;

    // The manager that runs and owns the nested commands (for inspection).
    frond::commkit::CommandManager* GetSubCommandManager() { return &m_subCmdMgr; }
    const CStringW& GetSpeType() const { return m_strSpeType; }
    ZjFrondEx::cmd::IShowDialogEvent* GetShowDialogEvent() const { return m_pShowDialogEvent; }
    bool GetFollow() const { return m_bFollow; }

protected:
    // The base follow-up, recorded {node, keys} as "CModifyWstCmd::ExecuteComplate" (the
    // platform's spelling). For a command the application runs (not one nested in another
    // command, whose owner repairs what depends on it) and unless a relation change was
    // followed: a changed content (8) or
    // formula (7) recomputes the item's amount (an amount given with it stands) and
    // multi-formula, and a changed amount, given or recomputed, the consumption items below (as
    // the plug-in's amount update does), all on the sub-command manager. An amount that cannot
    // be computed shows "公式编辑错误" and abandons the command.
    virtual void ExecuteComplate();
    // Base: records {node, code} as "CModifyWstCmd::UpdateParentRelation".
    virtual void UpdateParentRelation(frond::parallel::IParallelNode* node, CStringW code);
    // Base: records {node, code} as "CModifyWstCmd::UnDoUpdateParentRelation".
    virtual void UnDoUpdateParentRelation(frond::parallel::IParallelNode* node, CStringW code);

    // Runs a nested command kept and owned by the sub-command manager.
    void RunNested(frond::commkit::CommandBase* command) {
        m_subCmdMgr.Execute(command, true, false);
    }
    // Undoes and destroys the nested commands, newest first, until none is left.
    void UndoNested();

    CStringW m_strSpeType;
    ZjFrondEx::cmd::IShowDialogEvent* m_pShowDialogEvent;
    bool m_bFollow;
    frond::commkit::CommandManager m_subCmdMgr;

private:
    struct RelationChange {
        CStringW code;
        CStringW previous;
    };
    void RecordConstruction();
    // The relation records whose meaning the last execution changed, in record order.
    std::vector<RelationChange> m_relationChanges;
};

}  // namespace common::cmd
