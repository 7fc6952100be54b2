// Field values: a value that keeps its kind.
#pragma once

#include <string>
#include <variant>

#include "frond/text.h"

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
