#include "cli/PrintableText.h"

namespace {

// The length of the well-formed UTF-8 sequence at `at` and its code point;
// 0 when the bytes there are not one (a stray continuation byte, a cut-off
// sequence, an overlong form, a surrogate, past U+10FFFF).
std::size_t DecodeUtf8(const std::string& text, std::size_t at, char32_t& point)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, minimum = 0x80, point = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, minimum = 0x800, point = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, minimum = 0x10000, point = lead & 0x07u;
    else return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = point << 6 | (byte(at + i) & 0x3Fu);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

// Characters a terminal acts on rather than shows: C0 and C1 controls,
// DEL, and the bidirectional embeddings, overrides and isolates that make
// text read in another order than it is.
bool Acts(char32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string PrintableText(const std::string& text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = DecodeUtf8(text, at, point);
        if (length == 0) {
            out += '?';  // one mark per byte that is not part of a character
            ++at;
            continue;
        }
        if (Acts(point) && !(keepLines && point == '\n')) out += '?';
        else out.append(text, at, length);
        at += length;
    }
    return out;
}
