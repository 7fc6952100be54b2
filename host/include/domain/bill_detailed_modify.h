// The parameter of the host's batch-amount command "solvane.cmd.pc.BillDetailedModifyCmd", which
// the extension configuration creates: it sets one sub-project's amount of a bill item in the
// batch model, with undo.
#pragma once

#include "frond/command_base.h"
#include "frond/node.h"
#include "frond/text.h"

// What the command changes: the bill item, the sub-project id, and the new and the previous
// amount as number texts. Made by the command at its construction and owned by it (reached
// through GetParameter); null and empty at start.
class HOST_API CBillDetailedModifyCmdParam : public frond::commkit::CommandParameter {
public:
    frond::parallel::IParallelNode* node = nullptr;
    CStringW subPrjId;
    CStringW newValue;
    CStringW oldValue;
};
