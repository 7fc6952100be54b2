// The domain's bill-amount toolkit.
#pragma once

#include "frond/node.h"

// Amounts of bill items.
class HOST_API CQuantityAmountToolkit {
public:
    // Writes v into the bill's amount (6) as a number and its number text into its amount
    // formula (7), straight into the node. Recorded.
    static void SetBillAmountZero(frond::parallel::IParallelNode* bill, double v);
};
