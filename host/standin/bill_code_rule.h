// The project's bill code rule ("清单编码规则"), as the host's bill-code toolkits read it.
#pragma once

#include "frond/api.h"

namespace host {

struct HostProject;

// The rule's counts: b prefix characters, a suffix digits, full length b + 9 + a.
struct HOST_API BillCodeRule {
    int a = 3;
    int b = -1;
    int fullLength = 12;
};

// "b" or "b,a" (decimal digits); without a rule, with a malformed one or no project the given
// counts stay and the full length is 9 + a.
HOST_API BillCodeRule ReadBillCodeRule(const HostProject* project, int a, int b);

}  // namespace host
