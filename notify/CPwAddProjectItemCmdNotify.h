// The add project item notify: a project item added inside a demolition project ("拆除工程")
// below a flagged project item gets the line type of distribution and switching stations.
#pragma once

#include "NotifyFrame.h"
#include "frond/command_base.h"
#include "frond/node.h"

class CPwAddProjectItemCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    // "qty.cmd.addprjitem": the station kind of the new item; other commands are ignored.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;

private:
    void SetStationKind(frond::commkit::CommandBase* cmd);
    // A project item whose grandparent is a project item answering its flag.
    static bool IsUnderFlaggedItem(frond::parallel::IParallelNode* node);
};
