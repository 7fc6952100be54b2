// Bills that a command brings into a batch project, enrolled in the project's batch model for as
// long as the command stays done.
#pragma once

#include <vector>

#include "frond/node.h"

namespace host {

// Gives every bill among the nodes that is in a batch project (its project id names one) and has
// no value table yet an empty one; answers those bills, in the nodes' order. Journaled: a command
// rolled back withdraws them again. Each bill's enrolment is listed as an external change.
HOST_API std::vector<frond::parallel::IParallelNode*> EnrolNewBills(
    const std::vector<frond::parallel::IParallelNode*>& nodes);
// Withdraws the bills from their projects' batch models (undo of the command that enrolled
// them): GetValueTable answers null for them, their tables are kept with their values. Journaled.
HOST_API void WithdrawBills(const std::vector<frond::parallel::IParallelNode*>& bills);
// Enrols the withdrawn bills again, their tables as they were (redo). Journaled.
HOST_API void EnrolBillsAgain(const std::vector<frond::parallel::IParallelNode*>& bills);

}  // namespace host
