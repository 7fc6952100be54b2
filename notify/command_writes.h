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

// Before cmd runs: every node whose fields its run can write, for the same commands (false for
// any other). Their writes go to their node, to the consumption items below it (the amounts that
// follow, through a proxy to the item it stands for and on below that item) and, for a part of a
// split item, to its parent; so every node below the node or the parent, and below the item of
// each proxy met there, is answered.
bool ReachableNodes(frond::commkit::CommandBase* cmd,
                    std::vector<frond::parallel::IParallelNode*>& out);

}  // namespace vxpw
