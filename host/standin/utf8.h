// UTF-8 <-> wide conversions for files, terminals and tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frond/api.h"

// Hands each UTF-8 byte of the text to put, in order, without making the text: one, two, three
// or four bytes a character, each cut to its low eight bits (what ToUtf8 writes).
template <typename Put>
void ForEachUtf8Byte(std::wstring_view w, Put&& put) {
    for (wchar_t wc : w) {
        auto c = static_cast<std::uint32_t>(wc);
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
