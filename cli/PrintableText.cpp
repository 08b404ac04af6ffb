#include "cli/PrintableText.h"

std::string PrintableText(const std::string& text, bool keepLines)
{
    std::string out = text;
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !(keepLines && c == '\n')) || byte == 0x7F) c = '?';
    }
    return out;
}
