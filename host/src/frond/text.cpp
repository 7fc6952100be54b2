/*
 * Implements the wide string class over a std::wstring, together with the number parsers _wtoi and
 * _wtof. Positions and counts given to the cutting and editing methods are clamped to the text,
 * whereas GetAt throws on a bad index and the searches answer -1. Format and AppendFormat both go
 * through VFormat, which first rewrites the format's conversions and then prints into a growing
 * buffer.
 */
#include "frond/text.h"
#include "frond/list.h"
#include "standin/utf8.h"
#include "standin/list_iteration.h"

#include <climits>
#include <cstdarg>
#include <cwchar>
#include <cwctype>

namespace {

// Negative values must be caught before the cast, which would turn -1 into a huge size.
size_t Clamp(int v, size_t max) {
    if (v < 0) return 0;
    return static_cast<size_t>(v) > max ? max : static_cast<size_t>(v);
}

// Wide formats follow the platform convention of the estimate application: %s and %c take wide
// arguments, so they become %ls and %lc for the C library.
std::wstring WideConventions(const wchar_t* fmt) {
    std::wstring out;
    for (const wchar_t* p = fmt; *p; ++p) {
        out += *p;
        if (*p != L'%') continue;
        ++p;
        // Both signs of "%%" are consumed together, so the second does not open a conversion.
        if (*p == L'%') {
            out += *p;
            continue;
        }
        while (*p && std::wcschr(L"-+ #0123456789.*", *p)) out += *p++;
        bool sized = false;
        // wcschr also finds the terminating zero, so *p is tested first to stop at the end of the
        // format.
        while (*p && std::wcschr(L"hlLqjzt", *p)) {
            sized = true;
            out += *p++;
        }
        // A format ending inside a conversion stops here; otherwise the loop's increment would
        // step past the terminator.
        if (!*p) break;
        // "%5s" becomes "%5ls", while "%hs" keeps its explicit size and so still takes a narrow
        // argument.
        if (!sized && (*p == L's' || *p == L'c')) out += L'l';
        // %S is the narrow counterpart here and becomes a plain %s.
        if (*p == L'S') {
            out += L's';
            continue;
        }
        out += *p;
    }
    return out;
}

std::wstring VFormat(const wchar_t* rawFmt, va_list args) {
    std::wstring converted = WideConventions(rawFmt ? rawFmt : L"");
    const wchar_t* fmt = converted.c_str();
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        // Each attempt consumes its argument list, so a retry needs a fresh copy.
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) return std::wstring(buf.data(), n);
        // A negative result can mean a short buffer or a character that cannot be converted, so
        // growth must end. Sizes run 256, 1024 and so on up to 4194304; failing there too yields
        // an empty text.
        if (buf.size() > (1u << 20)) return std::wstring();
        buf.resize(buf.size() * 4);
    }
}

}  // namespace

wchar_t CStringW::GetAt(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= s_.size()) throw std::out_of_range("CStringW index");
    return s_[static_cast<size_t>(i)];
}

int CStringW::Find(const wchar_t* sub, int start) const {
    // A start equal to the length is allowed: searching "abc" from 3 finds an empty sub at 3 and
    // anything else at -1.
    if (!sub || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
    size_t p = s_.find(sub, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CStringW::Find(wchar_t c, int start) const {
    if (start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
    size_t p = s_.find(c, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CStringW::ReverseFind(wchar_t c) const {
    size_t p = s_.rfind(c);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CStringW::Replace(const wchar_t* from, const wchar_t* to) {
    // An empty pattern would match at the same position forever.
    if (!from || !*from) return 0;
    std::wstring_view f(from);
    std::wstring_view t(to ? to : L"");
    int count = 0;
    std::wstring out;
    size_t pos = 0;
    for (;;) {
        size_t hit = s_.find(f, pos);
        if (hit == std::wstring::npos) break;
        out.append(s_, pos, hit - pos);
        out.append(t);
        // The search resumes behind the match in the original text, so inserted text is not
        // scanned again. Replacing "aa" by "b" in "aaa" gives "ba" and a count of 1.
        pos = hit + f.size();
        ++count;
    }
    if (count == 0) return 0;
    out.append(s_, pos, std::wstring::npos);
    s_.swap(out);
    return count;
}

int CStringW::Replace(wchar_t from, wchar_t to) {
    int count = 0;
    for (auto& c : s_)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int CStringW::Remove(wchar_t c) {
    size_t before = s_.size();
    std::erase(s_, c);
    return static_cast<int>(before - s_.size());
}

int CStringW::Insert(int index, const wchar_t* text) {
    s_.insert(Clamp(index, s_.size()), text ? text : L"");
    return GetLength();
}

int CStringW::Delete(int index, int count) {
    size_t i = Clamp(index, s_.size());
    // The count is limited to what follows the index: deleting 10 from index 4 of "abcdef" removes
    // two characters and returns 4. A negative count removes nothing.
    s_.erase(i, Clamp(count, s_.size() - i));
    return GetLength();
}

CStringW CStringW::Left(int n) const {
    return CStringW(s_.substr(0, Clamp(n, s_.size())));
}

CStringW CStringW::Right(int n) const {
    size_t k = Clamp(n, s_.size());
    return CStringW(s_.substr(s_.size() - k));
}

CStringW CStringW::Mid(int start) const {
    return CStringW(s_.substr(Clamp(start, s_.size())));
}

CStringW CStringW::Mid(int start, int count) const {
    size_t b = Clamp(start, s_.size());
    // Clamping against the remainder avoids adding start and count, so a very large count just
    // means up to the end.
    return CStringW(s_.substr(b, Clamp(count, s_.size() - b)));
}

CStringW& CStringW::MakeUpper() {
    // Maps one character to one character under the current C locale, so the length stays the
    // same.
    for (auto& c : s_) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return *this;
}

CStringW& CStringW::MakeLower() {
    for (auto& c : s_) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

CStringW& CStringW::Trim() {
    return TrimLeft().TrimRight();
}

CStringW& CStringW::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && std::iswspace(static_cast<wint_t>(s_[i]))) ++i;
    s_.erase(0, i);
    return *this;
}

CStringW& CStringW::TrimRight() {
    while (!s_.empty() && std::iswspace(static_cast<wint_t>(s_.back()))) s_.pop_back();
    return *this;
}

CStringW& CStringW::TrimRight(wchar_t c) {
    while (!s_.empty() && s_.back() == c) s_.pop_back();
    return *this;
}

void CStringW::Format(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The result is complete before s_ changes, so an argument may point into this string's own
    // text.
    s_ = VFormat(fmt, args);
    va_end(args);
}

void CStringW::AppendFormat(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    s_ += VFormat(fmt, args);
    va_end(args);
}

int CStringW::Compare(const wchar_t* other) const {
    return s_.compare(other ? other : L"");
}

int CStringW::CompareNoCase(const wchar_t* other) const {
    // Lowercasing works in place, hence the copies; neither operand changes.
    CStringW a(*this), b(other);
    return a.MakeLower().Compare(b.MakeLower());
}

#if defined(_WIN32)
// In place of the C runtime's (whose declarations the library sees without their import
// attribute: the build sets _CRTIMP empty).
#define VXPW_CRT_NUMBER extern "C" __declspec(dllexport)
#else
#define VXPW_CRT_NUMBER
#endif

// Digits beyond the integers read as the nearest end of their range, as the platform's _wtoi
// answers them.
VXPW_CRT_NUMBER int _wtoi(const wchar_t* s) {
    if (!s) return 0;
    // Leading blanks are skipped and parsing stops at the first non-digit: "12abc" gives 12, and
    // text without a number gives 0. Where long is wider than int, "3000000000" arrives whole and
    // the next check limits it.
    const long v = std::wcstol(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

VXPW_CRT_NUMBER double _wtof(const wchar_t* s) {
    if (!s) return 0.0;
    // Reads the longest numeric prefix, exponent included: "1.5e3x" gives 1500, and no number
    // gives 0.
    return std::wcstod(s, nullptr);
}
