/*
 * Implements a tagged value that is a text, an integer or a double. bits_ carries the payload,
 * which for a text is a pointer to a reference-counted block, while meta_ carries the kind. For a
 * number, meta_ also holds the pointer to its text form, which ToChar builds on first request and
 * Release drops. Copies share a text block, and assignment goes through the move operator, which
 * releases the old content before taking over the new.
 */
#include "frond/object.h"
#include "frond/convert.h"
#include "standin/field_reads.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string_view>

using ZjFrondEx::data::CObject;

namespace ZjFrondEx::data {

// Count, length and characters lie in one allocation, so a text costs a single pointer in bits_.
struct CObject::Text {
    std::atomic<std::uint32_t> count;
    std::uint32_t length;
    wchar_t chars[1];  // length characters and a terminating zero

    // Null for the empty text.
    static Text* Make(std::wstring_view s) {
        if (s.empty()) return nullptr;
        // Room for the header and the terminator: "ab" needs three wide characters after the two
        // counters.
        void* memory = ::operator new(offsetof(Text, chars) + (s.size() + 1) * sizeof(wchar_t));
        Text* t = new (memory) Text{{1}, static_cast<std::uint32_t>(s.size()), {0}};
        std::wmemcpy(t->chars, s.data(), s.size());
        t->chars[s.size()] = 0;
        return t;
    }
    static Text* Share(Text* t) {
        if (t) t->count.fetch_add(1, std::memory_order_relaxed);
        return t;
    }
    static void Drop(Text* t) {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
        // Acquire-release makes the other holders' earlier work visible before the block is
        // destroyed.
        if (t && t->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            t->~Text();
            ::operator delete(t);
        }
    }
    std::wstring_view View() const { return {chars, length}; }
};

namespace {

std::wstring_view ViewOf(const wchar_t* s) {
    return s ? std::wstring_view(s) : std::wstring_view();
}

}  // namespace

namespace {

std::uint64_t BitsOf(const void* p) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

CObject::CObject(const wchar_t* s) : bits_(BitsOf(Text::Make(ViewOf(s)))), meta_(kTextKind) {}

CObject::CObject(const CStringW& s) : bits_(BitsOf(Text::Make(s.str()))), meta_(kTextKind) {}

CObject::CObject(double d) noexcept : meta_(kDoubleKind) {
    std::memcpy(&bits_, &d, sizeof d);
}

double CObject::DoubleOf() const {
    double d;
    std::memcpy(&d, &bits_, sizeof d);
    return d;
}

// The mask strips a number's cached text pointer, which has one owner; the copy builds its own
// when asked. A text block gains a holder instead.
CObject::CObject(const CObject& o) noexcept : bits_(o.bits_), meta_(o.meta_ & kKindMask) {
    if (GetKind() == Kind::Text) Text::Share(TextOf());
}

CObject& CObject::operator=(const CObject& o) noexcept {
    if (this != &o) {
        // The copy takes its reference before the old content goes. If both objects share one
        // block, its count runs 2, 3, 2 and never reaches zero.
        CObject copy(o);
        *this = std::move(copy);
    }
    return *this;
}

CObject& CObject::operator=(CObject&& o) noexcept {
    if (this != &o) {
        if (Holds()) Release();
        meta_ = o.meta_;
        bits_ = o.bits_;
        // The source becomes the empty text, so the reference now has one owner and is not dropped
        // twice.
        o.bits_ = 0;
        o.meta_ = kTextKind;
    }
    return *this;
}

// Leaves bits_ and meta_ as they were, so the caller must overwrite both afterwards.
void CObject::Release() noexcept {
    if (GetKind() == Kind::Text)
        Text::Drop(TextOf());
    else
        Text::Drop(NumberText());
}

bool operator==(const CObject& a, const CObject& b) {
    // Kinds are not converted: the integer 1 and the double 1.0 compare unequal.
    if (a.GetKind() != b.GetKind()) return false;
    switch (a.GetKind()) {
        case CObject::Kind::Text: {
            CObject::Text* x = a.TextOf();
            CObject::Text* y = b.TextOf();
            return x == y ||
                   (x ? x->View() : std::wstring_view()) == (y ? y->View() : std::wstring_view());
        }
        case CObject::Kind::Int:
            return a.IntOf() == b.IntOf();
        default:
            return a.DoubleOf() == b.DoubleOf();
    }
}

CStringW CObject::ToString() const {
    return CStringW(ToChar());
}

// The pointer belongs to this object's text block, so callers must not free it or keep it past the
// block's release.
const wchar_t* CObject::ToChar() const {
    if (GetKind() == Kind::Text) return TextOf() ? TextOf()->chars : L"";
    if (Text* made = NumberText()) return made->chars;
    std::wstring text =
        GetKind() == Kind::Int
            ? std::to_wstring(IntOf())
            : frond::commkit::DataConvert::Float2TextEx(DoubleOf(), -1, false).str();
    Text* made = Text::Make(text);
    if (!made) return L"";
    // The block's alignment leaves the low pointer bits zero, which gives the kind room beside the
    // address.
    meta_ = reinterpret_cast<std::uintptr_t>(made) | (meta_ & kKindMask);
    return made->chars;
}

int CObject::ToInt() const {
    switch (GetKind()) {
        case Kind::Text:
            return _wtoi(ToChar());
        case Kind::Int:
            return IntOf();
        default: {
            // Toward zero; a number beyond the integers reads as the nearest end of their range
            // (converting it would be undefined), one that is no number or infinite as 0.
            double d = DoubleOf();
            if (!std::isfinite(d)) return 0;
            if (d >= 2147483647.0) return INT_MAX;
            if (d <= -2147483648.0) return INT_MIN;
            return static_cast<int>(std::trunc(d));
        }
    }
}

double CObject::ToDouble() const {
    switch (GetKind()) {
        case Kind::Text:
            return _wtof(ToChar());
        case Kind::Int:
            return IntOf();
        default:
            return DoubleOf();
    }
}

}  // namespace ZjFrondEx::data
