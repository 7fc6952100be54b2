// Number/text conversions and text splitting.
#pragma once

#include "frond/list.h"
#include "frond/text.h"

namespace frond::commkit {

class HOST_API DataConvert {
public:
    // Half away from zero at n decimals after a tiny relative nudge; n < 0 answers x.
    static double FloatRound2(double x, int n);
    // n = -1: |a-b| <= 1e-6; n >= 0: |a-b| < 0.5*10^-n.
    static bool FloatEqual(double a, double b, int n = -1);
    static CStringW Float2Text(double v);
    // decimals -1: fixed point at 10 decimals, trailing zeros and a bare point removed.
    static CStringW Float2TextEx(double v, int decimals, bool keepZeros);
    // Exact, case-sensitive; null counts as "".
    static bool StringEqual(const wchar_t* a, const wchar_t* b);
};

class HOST_API CStringToolkit {
public:
    // 15 significant digits, trimmed, no exponent.
    static CStringW DblToStr(double v);
    // 0 for "", else separators + 1.
    static int CountWord(const wchar_t* text, wchar_t sep);
    // The n-th entry from 1 ("" when out of range).
    static CStringW ReadWord(const wchar_t* text, int n, wchar_t sep);
};

}  // namespace frond::commkit

namespace ZjFrondEx::commkit {

class HOST_API CStringFunctor {
public:
    // Appends the parts between separators, empty ones included; "" appends nothing.
    static void Split(const wchar_t* text, const wchar_t* sep, CVxList<CStringW>& out);
};

}  // namespace ZjFrondEx::commkit
