// The item layer modify notify: after the host's project-item modify command has changed a bill
// of an industry-batch bill project, the bill's sub-project quantities ("子工程数量", a text such
// as "S1_12.5,S2_3") are copied into the batch model, one amount per sub-project.
//
// The amounts are written by a nested command of the observer's own, kept per modify command:
// undo of the modify command takes them back (a value that was not there is removed again) and
// redo writes them again, so that undo gives back the batch model exactly.
#pragma once

#include "NotifyFrame.h"
#include "command_repairs.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/node.h"

class CVxPwModifyItemLayerCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    CVxPwModifyItemLayerCmdNotify();
    ~CVxPwModifyItemLayerCmdNotify() override;

    // "comp.cmd.modifyprojectitem": the sub-project amounts of its focus node; other commands
    // are ignored.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    // Takes back the amounts that the command's execution wrote.
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    // Writes them again after the command has been redone.
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;

    // The manager holding the amounts written after the command, or null (tests only).
    frond::commkit::CommandManager* TEST_NestedManager(frond::commkit::CommandBase* cmd) const;

private:
    // Copies the amounts of the bill's "子工程数量" into its value table, as a repair kept for
    // cmd.
    void RestoreSubPrjAmounts(frond::commkit::CommandBase* cmd,
                              frond::parallel::IParallelNode* node);

    vxpw::CommandRepairs m_repairs;
};
