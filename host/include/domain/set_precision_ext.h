// The extension of the host's precision command ("solvane.ui.cmd.SetPrecisionCmd"): a command
// that a plug-in registers under "solvane.ui.cmd.SetPrecisionCmdExt" and that the host's command
// creates by that key, configures through this interface and runs nested after a change of the
// precision.
#pragma once

#include "frond/text.h"

class HOST_API ICmd_SetPrecisionExt {
public:
    virtual ~ICmd_SetPrecisionExt() = default;
    // The project whose amounts the command brings to the precision.
    virtual void SetProjectID(const CStringW& projectId) = 0;
};
