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

// The largest number an a-digit suffix holds (999 for 3): a full code numbered beyond it would be
// longer than the rule.
HOST_API int MaxFullCodeNumber(int a);

// Tells the user, through the host's message box, that the bills of the code base have used every
// a-digit number, so that a bill is left without a new full code. The caption is the title of the
// top-level command being run ("提示" when there is none or it has no title).
HOST_API void ReportFullCodesUsedUp(const CStringW& base, int a);

}  // namespace host
