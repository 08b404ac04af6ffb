/*
 * Decodes base64 text four characters at a time: a group becomes 24 bits, and one to three bytes
 * are taken from their top. The first irregular group ends the work with nothing, not with the
 * bytes decoded so far.
 */
#include "trust/Base64.h"

namespace {

int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // Only the last two characters are looked at, so a '=' further forward counts as data and is
    // refused through SextetOf's -1. Empty text yields an empty vector.
    if (!text.empty() && text.back() == '=') padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        const std::size_t used = last ? 4 - padding : 4;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            int sextet = 0;
            if (i < used) {
                sextet = SextetOf(text[group + i]);
                if (sextet < 0) return std::nullopt;
            } else if (text[group + i] != '=') {
                return std::nullopt;
            }
            bits = bits << 6 | static_cast<std::uint32_t>(sextet);
        }
        // One padding character leaves 2 spare bits, two leave 4: they must be zero.
        if (padding == 1 && last && (bits & 0xFF) != 0) return std::nullopt;
        // "TQ==" gives 19 << 18 | 16 << 12 = 0x4D0000, the byte 0x4D; "TR==" gives 0x4D1000 and is
        // refused.
        if (padding == 2 && last && (bits & 0xFFFF) != 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (used > 2) bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
        if (used > 3) bytes.push_back(static_cast<std::uint8_t>(bits));
    }
    return bytes;
}
