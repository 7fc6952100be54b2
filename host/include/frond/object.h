// Field values: a value that keeps its kind.
#pragma once

#include <cstdint>
#include <string>

#include "frond/text.h"

namespace ZjFrondEx::data {

// A field value that keeps its kind: text, integer or double. Sixteen bytes: copies of a text
// share its characters (immutable, counted), so many nodes holding one text hold it once.
class HOST_API CObject {
public:
    enum class Kind { Text, Int, Double };

    CObject() noexcept : bits_(0), meta_(kTextKind) {}
    CObject(const wchar_t* s);
    CObject(const CStringW& s);
    CObject(int i) noexcept : bits_(static_cast<std::uint32_t>(i)), meta_(kIntKind) {}
    CObject(double d) noexcept;
    CObject(const CObject& o) noexcept;
    CObject(CObject&& o) noexcept : bits_(o.bits_), meta_(o.meta_) {
        o.bits_ = 0;
        o.meta_ = kTextKind;
    }
    CObject& operator=(const CObject& o) noexcept;
    CObject& operator=(CObject&& o) noexcept;
    ~CObject() {
        if (Holds()) Release();
    }

    Kind GetKind() const { return static_cast<Kind>(meta_ & kKindMask); }
    CStringW ToString() const;
    // Valid while this object lives and is not changed.
    const wchar_t* ToChar() const;
    int ToInt() const;
    double ToDouble() const;

    friend HOST_API bool operator==(const CObject& a, const CObject& b);

private:
    struct Text;  // a counted, immutable text: count, length, characters

    static constexpr std::uintptr_t kTextKind = 0, kIntKind = 1, kDoubleKind = 2, kKindMask = 3;

    // True when a text is held: the value's, or the one ToChar made of a number.
    bool Holds() const { return GetKind() == Kind::Text ? bits_ != 0 : (meta_ & ~kKindMask) != 0; }
    void Release() noexcept;
    Text* TextOf() const { return reinterpret_cast<Text*>(static_cast<std::uintptr_t>(bits_)); }
    Text* NumberText() const { return reinterpret_cast<Text*>(meta_ & ~kKindMask); }
    int IntOf() const { return static_cast<int>(static_cast<std::uint32_t>(bits_)); }
    double DoubleOf() const;

    // The value: a Text pointer (null for the empty text), an int or the bits of a double.
    std::uint64_t bits_;
    // The kind in the low bits; above them, for a number, the text ToChar made of it.
    mutable std::uintptr_t meta_;
};

}  // namespace ZjFrondEx::data
