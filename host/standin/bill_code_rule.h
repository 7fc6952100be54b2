// The project's bill-code rule ("清单编码规则"), read by the host's bill-code toolkits.
#pragma once

#include "frond/api.h"
#include "frond/text.h"

namespace host {

// "b" or "b,a" (whole numbers, b >= 0, 1 <= a <= 9): sets b (and a) and answers the full-code
// length b + 9 + a. Unset, malformed or no page: leaves both and answers 9 + a. Not recorded.
HOST_API int ReadBillCodeRule(const wchar_t* projectId, int& a, int& b);

// The full code made of base and the number n, zero-padded to a digits.
HOST_API CStringW FullCodeText(const CStringW& base, int n, int a);

}  // namespace host
