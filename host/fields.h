// Field values and number/text conversions.
#pragma once

#include <string>
#include <variant>

#include "host/text.h"

namespace ZjFrondEx::data {

// A field value that keeps its kind: text, integer or double.
class HOST_API CObject {
public:
    enum class Kind { Text, Int, Double };

    CObject() : v_(std::wstring()) {}
    CObject(const wchar_t* s) : v_(std::wstring(s ? s : L"")) {}
    CObject(const CStringW& s) : v_(s.str()) {}
    CObject(int i) : v_(i) {}
    CObject(double d) : v_(d) {}

    Kind GetKind() const { return static_cast<Kind>(v_.index()); }
    CStringW ToString() const;
    // Valid while this object lives and is not changed.
    const wchar_t* ToChar() const;
    int ToInt() const;
    double ToDouble() const;

    friend bool operator==(const CObject& a, const CObject& b) { return a.v_ == b.v_; }

private:
    std::variant<std::wstring, int, double> v_;
    mutable std::wstring text_;
};

}  // namespace ZjFrondEx::data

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
