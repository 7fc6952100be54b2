// What a command wrote, for observers that compare the tree before and after it: known for the
// commands whose writes the platform's description of them bounds (their node, their records,
// their revision events and nested commands). Internal to the library.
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
// The host's plain modify command (and its project-item modify, the same class under another
// id) writes exactly its records into its node, which its revision event names after the run;
// `below` tells whether the nodes below a written one may read differently (their project item's
// speciality changed); for the other commands it is true.
bool WrittenNodes(frond::commkit::CommandBase* cmd,
                  std::vector<frond::parallel::IParallelNode*>& out, bool& below);

// Before cmd runs: every node whose fields its run can write, for the same commands (false for
// any other). Their writes go to their node, to the consumption items below it (the amounts that
// follow, through a proxy to the item it stands for and on below that item) and, for a part of a
// split item, to its parent; so every node below the node or the parent, and below the item of
// each proxy met there, is answered. The library's scheme item and bill amount commands write
// their node, the amounts below it, through proxies to their items and on to the nodes a norm
// item lists: every node so reached is answered, and counts as written after the run too. The
// host's plain modify command (by class, or its project-item modify by id) can write its node
// only.
bool ReachableNodes(frond::commkit::CommandBase* cmd,
                    std::vector<frond::parallel::IParallelNode*>& out, bool& below);

}  // namespace vxpw
