// The self-defined item notify: after the host has added a self-defined item, or an item to a
// scheme, it gives the new node the defaults the host's command does not set.
#pragma once

#include "NotifyFrame.h"
#include "frond/command_base.h"
#include "frond/node_views.h"

class CPwSelfWastCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    // "solvane.cmd.addselfdefinewastagecmd": supplier flags, bill defaults, type-4 defaults;
    // "comp.cmd.addshemewast": the defaults of an item of type 10 in an industry-batch bill
    // project. Other commands are ignored.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;

private:
    // A self-defined bill: amount zero and, under a bill-code rule, a full code that does not
    // clash with another bill's.
    void SetBillDefaults(frond::parallel::IParallelNode* node);
    void SetSchemeItemDefaults(frond::commkit::CommandBase* cmd);
};
