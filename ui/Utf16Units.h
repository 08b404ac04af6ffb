#pragma once
#include <cstddef>
#include <string_view>

// How many UTF-16 units the UTF-8 text `utf8` takes, as Windows counts the
// characters of a buffer: one per code point, two above U+FFFF.
inline std::size_t Utf16Units(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        if ((b & 0xC0) != 0x80) ++units;  // not a continuation byte
        if ((b & 0xF8) == 0xF0) ++units;  // a four-byte sequence: a surrogate pair
    }
    return units;
}
