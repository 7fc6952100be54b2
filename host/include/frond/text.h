// Wide texts with the platform's string semantics.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "frond/api.h"

// Wide text with the platform string semantics the library relies on.
class HOST_API CStringW {
public:
    CStringW() = default;
    // A null pointer becomes the empty text here, because constructing a std::wstring from null is
    // undefined.
    CStringW(const wchar_t* s) : s_(s ? s : L"") {}
    // Copies exactly n characters, embedded nulls included, without looking for a terminator. n is
    // not clamped, so it must lie between 0 and the number of readable characters at s.
    CStringW(const wchar_t* s, int n) : s_(s ? std::wstring(s, static_cast<size_t>(n)) : L"") {}
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // size: (L'x', 3) gives "xxx", (L'x', -1) gives "".
    CStringW(wchar_t c, int n = 1) : s_(static_cast<size_t>(n < 0 ? 0 : n), c) {}
    CStringW(std::wstring s) : s_(std::move(s)) {}
    CStringW(std::wstring_view s) : s_(s) {}

    // The pointer refers to this object's own buffer, so it is valid only until the text is
    // changed or destroyed. Don't keep one taken from a temporary.
    operator const wchar_t*() const { return s_.c_str(); }
    const wchar_t* GetString() const { return s_.c_str(); }
    const std::wstring& str() const { return s_; }

    // Counts wchar_t units, so where wchar_t is 16 bits a character outside the basic plane counts
    // as 2.
    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    wchar_t GetAt(int i) const;
    wchar_t operator[](int i) const { return GetAt(i); }

    // Index of the first occurrence at or after start, or -1.
    int Find(const wchar_t* sub, int start = 0) const;
    int Find(wchar_t c, int start = 0) const;
    int ReverseFind(wchar_t c) const;
    // Replaces every non-overlapping occurrence, left to right; answers the count.
    int Replace(const wchar_t* from, const wchar_t* to);
    int Replace(wchar_t from, wchar_t to);
    int Remove(wchar_t c);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);

    CStringW Left(int n) const;
    CStringW Right(int n) const;
    CStringW Mid(int start) const;
    CStringW Mid(int start, int count) const;

    CStringW& MakeUpper();
    CStringW& MakeLower();
    CStringW& Trim();
    CStringW& TrimLeft();
    CStringW& TrimRight();
    CStringW& TrimRight(wchar_t c);

    // printf-like formatting with wide format strings (%s takes const wchar_t*).
    void Format(const wchar_t* fmt, ...);
    void AppendFormat(const wchar_t* fmt, ...);

    // Ordinal comparison: <0, 0, >0.
    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    CStringW& operator=(const wchar_t* s) {
        s_ = s ? s : L"";
        return *this;
    }
    CStringW& operator+=(const CStringW& o) {
        s_ += o.s_;
        return *this;
    }
    CStringW& operator+=(const wchar_t* o) {
        // Null appends nothing, in line with the constructor and assignment, which read null as
        // empty.
        if (o) s_ += o;
        return *this;
    }
    CStringW& operator+=(wchar_t c) {
        s_ += c;
        return *this;
    }

    friend CStringW operator+(const CStringW& a, const CStringW& b) {
        return CStringW(a.s_ + b.s_);
    }
    friend CStringW operator+(const CStringW& a, const wchar_t* b) {
        return CStringW(a.s_ + (b ? b : L""));
    }
    friend CStringW operator+(const wchar_t* a, const CStringW& b) {
        return CStringW(std::wstring(a ? a : L"") + b.s_);
    }
    friend CStringW operator+(const CStringW& a, wchar_t c) { return CStringW(a.s_ + c); }

    friend bool operator==(const CStringW& a, const CStringW& b) { return a.s_ == b.s_; }
    // Compares contents, with null equal to the empty text. The exact overload for raw pointers is
    // needed: without it, converting the pointer to CStringW and converting the text to a pointer
    // would be equally good matches, and the call would be ambiguous.
    friend bool operator==(const CStringW& a, const wchar_t* b) { return a.s_ == (b ? b : L""); }
    friend bool operator==(const wchar_t* a, const CStringW& b) { return b == a; }
    friend bool operator!=(const CStringW& a, const CStringW& b) { return !(a == b); }
    friend bool operator!=(const CStringW& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const CStringW& b) { return !(b == a); }
    // Orders by wchar_t value, so case matters and "B" sorts before "a". It agrees with ==, as
    // ordered containers need.
    friend bool operator<(const CStringW& a, const CStringW& b) { return a.s_ < b.s_; }

private:
    std::wstring s_;
};

template <>
struct std::hash<CStringW> {
    // Hashes the same string that == compares, so equal texts land in the same bucket; a change to
    // one must be matched in the other.
    size_t operator()(const CStringW& s) const noexcept {
        return std::hash<std::wstring>{}(s.str());
    }
};

#if defined(_WIN32)
// Declared by the C runtime's header; the platform library defines and exports them (C linkage,
// host/src/frond/text.cpp) with the meaning below, so that its users, which link it before the
// C runtime, read numbers alike on every system ("nan", "inf", hexadecimal and out-of-range
// texts as wcstod and wcstol read them).
#include <stdlib.h>
#else
// Leading signed digits ("1.9" -> 1, "" -> 0).
HOST_API int _wtoi(const wchar_t* s);
// Longest decimal prefix, as wcstod ("100m" -> 100, "m" -> 0).
HOST_API double _wtof(const wchar_t* s);
#endif
