// What a command wrote, for observers that compare the tree before and after it: known for the
// library's consumption-item modify commands only. Internal to the library.
#pragma once

#include <vector>

#include "frond/command_base.h"
#include "frond/node.h"

namespace vxpw {

// The nodes whose fields the run of cmd wrote. Known when cmd is one of the library's
// consumption-item modify commands (exactly, not a class derived from one): their own writes go
// to their node and every follow-up goes through nested modify commands on their sub-command
// manager, which write the nodes they deal with. False for any other command, and when a nested
// command is of another kind.
bool WrittenNodes(frond::commkit::CommandBase* cmd,
                  std::vector<frond::parallel::IParallelNode*>& out);

}  // namespace vxpw
