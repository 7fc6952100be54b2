// The bill-code signing routine of the distribution-network quantities.
#pragma once

#include "frond/list.h"
#include "frond/node.h"

namespace pw::quantity {

// Signs the full codes (eQuantityFieldType 63) of the listed bill items (type 3; other entries
// are passed over), in list order: a bill's full code is the first L - a characters of its code
// (3) followed by its number among the earlier listed bills with that prefix, counted from 1 and
// zero-padded to a digits, (L, a) by the bill-code rule of the bill's project ("清单编码规则",
// 12 and 3 without one). A bill whose number would need more than a digits keeps a full code of
// length L that no signed bill has, else it gets the empty text, and a message box captioned with
// the title of the running command tells the user, once per prefix and only when a bill loses a
// code. Writes directly, without undo. The list is left as it is. Recorded as
// "SignBillNode" with the listed nodes, also for an empty list.
HOST_API void SignBillNode(CVxList<frond::parallel::IParallelNode*>& bills);

}  // namespace pw::quantity
