// UTF-8 <-> wide conversions for files, terminals and tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frond/api.h"

// Wide texts hold UTF-32 where wchar_t has 32 bits (Linux) and UTF-16 where it has 16 (Windows):
// there a character outside the basic plane is a surrogate pair, a high unit (D800-DBFF) and a
// low one (DC00-DFFF). The conversions below give the same UTF-8 for the same characters on both.
inline constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

// Appends one character to a wide text: one unit, or on UTF-16 a surrogate pair (a code point
// beyond U+10FFFF, which UTF-16 cannot hold, becomes U+FFFD there).
inline void AppendCodePoint(std::wstring& out, std::uint32_t c) {
    if constexpr (kWideIsUtf16) {
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(c);
}

// Hands each UTF-8 byte of the text to put, in order, without making the text: one, two, three
// or four bytes a character, each cut to its low eight bits (what ToUtf8 writes). On UTF-16 a
// surrogate pair is one character of four bytes; a lone surrogate is written as a unit, as it is
// where wchar_t has 32 bits.
template <typename Put>
void ForEachUtf8Byte(std::wstring_view w, Put&& put) {
    for (size_t i = 0; i < w.size(); ++i) {
        auto c = static_cast<std::uint32_t>(w[i]);
        if constexpr (kWideIsUtf16) {
            c &= 0xFFFF;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) {
                const auto low = static_cast<std::uint32_t>(w[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (c < 0x80) {
            put(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            put(static_cast<unsigned char>(0xC0 | (c >> 6)));
            put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            put(static_cast<unsigned char>(0xE0 | (c >> 12)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else {
            put(static_cast<unsigned char>(0xF0 | (c >> 18)));
            put(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        }
    }
}

HOST_API std::string ToUtf8(std::wstring_view w);
HOST_API std::wstring FromUtf8(std::string_view s);
