#include "frond/convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace frond::commkit {

namespace {

std::wstring StripZeros(std::wstring s) {
    // Without a point the zeros count: 100 stays 100, while 2.50 becomes 2.5 and 3.00 becomes 3.
    if (s.find(L'.') == std::wstring::npos) return s;
    while (!s.empty() && s.back() == L'0') s.pop_back();
    if (!s.empty() && s.back() == L'.') s.pop_back();
    return s;
}

// What printf's "%.*f" writes, without its formatting machinery (every number is written through
// here); the standard defines the two alike, and the decimal point is never the locale's.
std::wstring Fixed(double v, int decimals) {
    char buf[512];
    std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        wchar_t wide[512];
        std::swprintf(wide, 512, L"%.*f", decimals, v);
        return wide;
    }
    return std::wstring(buf, r.ptr);
}

bool IsNegativeZero(const std::wstring& s) {
    if (s.empty() || s[0] != L'-') return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] != L'0' && s[i] != L'.') return false;
    return true;
}

}  // namespace

// Rounds the number as it reads, its shortest decimal text, half away from zero: 2.675 (held as
// 2.67499999...) gives 2.68, and an amount of any size keeps the digits it has before the place
// rounded at (a relative nudge would move large amounts).
double DataConvert::FloatRound2(double x, int n) {
    if (n < 0 || !std::isfinite(x)) return x;
    if (n > 15) n = 15;
    // The digits go one place in, so that a carry out of the first digit has room before them;
    // all of it in this buffer: rounding runs for every amount of a precision change.
    char text[400];
    char* const first = text + 1;
    const auto written =
        std::to_chars(first, text + sizeof text, std::fabs(x), std::chars_format::fixed);
    if (written.ec != std::errc()) return x;
    char* const point = std::find(first, written.ptr, '.');
    if (point == written.ptr || written.ptr - point - 1 <= n) return x;
    char* const end = point + (n > 0 ? 1 + n : 0);
    bool up = point[1 + n] >= '5';
    for (char* c = end; up && c-- != first;) {
        if (*c == '.') continue;
        if (*c < '9') {
            ++*c;
            up = false;
        } else {
            *c = '0';
        }
    }
    char* begin = first;
    if (up) *--begin = '1';
    double r = 0;
    std::from_chars(begin, end, r);
    return x < 0 ? -r : r;
}

// Equal means closer than half a unit of decimal n, below 0.005 for n = 2; a negative n uses a
// fixed 1e-6.
bool DataConvert::FloatEqual(double a, double b, int n) {
    if (n < 0) return std::fabs(a - b) <= 1e-6;
    return std::fabs(a - b) < 0.5 * std::pow(10.0, -n);
}

CStringW DataConvert::Float2Text(double v) {
    return Float2TextEx(v, -1, false);
}

CStringW DataConvert::Float2TextEx(double v, int decimals, bool keepZeros) {
    if (!std::isfinite(v)) return CStringW(L"0");
    std::wstring s;
    if (decimals < 0) {
        s = StripZeros(Fixed(v, 10));
    } else {
        if (decimals > 15) decimals = 15;
        s = Fixed(FloatRound2(v, decimals), decimals);
        if (!keepZeros) s = StripZeros(s);
    }
    // Rounding -0.001 to two decimals leaves -0.00, which must not show a sign.
    if (IsNegativeZero(s)) s.erase(0, 1);
    return CStringW(s);
}

bool DataConvert::StringEqual(const wchar_t* a, const wchar_t* b) {
    return std::wcscmp(a ? a : L"", b ? b : L"") == 0;
}

CStringW CStringToolkit::DblToStr(double v) {
    // Zero has to leave here, since its logarithm below would be minus infinity.
    if (!std::isfinite(v) || v == 0) return CStringW(L"0");
    // 15 significant digits in fixed notation.
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    // For 123.456 the exponent is 2, so 12 decimals follow the 3 leading digits.
    int decimals = 14 - exponent;
    if (decimals < 0) decimals = 0;
    if (decimals > 300) decimals = 300;
    std::wstring s = StripZeros(Fixed(v, decimals));
    if (IsNegativeZero(s)) s.erase(0, 1);
    return CStringW(s);
}

int CStringToolkit::CountWord(const wchar_t* text, wchar_t sep) {
    if (!text || !*text) return 0;
    int n = 1;
    for (const wchar_t* p = text; *p; ++p)
        if (*p == sep) ++n;
    return n;
}

// Words count from 1: in a,b,c word 2 is b. A word that does not exist gives the same empty text
// as an empty one.
CStringW CStringToolkit::ReadWord(const wchar_t* text, int n, wchar_t sep) {
    if (!text || !*text || n < 1) return CStringW();
    int index = 1;
    const wchar_t* start = text;
    for (const wchar_t* p = text;; ++p) {
        if (*p == sep || *p == 0) {
            if (index == n) return CStringW(start, static_cast<int>(p - start));
            if (*p == 0) break;
            ++index;
            start = p + 1;
        }
    }
    return CStringW();
}

}  // namespace frond::commkit

namespace ZjFrondEx::commkit {

void CStringFunctor::Split(const wchar_t* text, const wchar_t* sep, CVxList<CStringW>& out) {
    if (!text || !*text) return;
    std::wstring_view s(text);
    std::wstring_view d(sep ? sep : L"");
    // An empty separator would be found at pos again and again without moving on, so the text is
    // added whole.
    if (d.empty()) {
        out.Add(CStringW(s));
        return;
    }
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(d, pos);
        if (hit == std::wstring_view::npos) {
            out.Add(CStringW(s.substr(pos)));
            return;
        }
        // Empty pieces are kept: a,,b gives three entries, and a trailing separator adds an empty
        // last one.
        out.Add(CStringW(s.substr(pos, hit - pos)));
        pos = hit + d.size();
    }
}

}  // namespace ZjFrondEx::commkit
