#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// "81 05 c1 00" for the first `count` bytes.
template <typename Bytes>
std::string Hex(const Bytes& bytes, std::size_t count)
{
    std::string out;
    char cell[4];
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, i == 0 ? "%02x" : " %02x", static_cast<unsigned>(bytes[i]));
        out += cell;
    }
    return out;
}

// True when every byte from `from` on is zero.
template <typename Bytes>
bool ZeroFrom(const Bytes& bytes, std::size_t from)
{
    for (std::size_t i = from; i < bytes.size(); ++i)
        if (bytes[i] != 0) return false;
    return true;
}
