/*
 * Looks up a control's letter, doubles the text's own ampersands, then places the marker at the
 * best match or appends it.
 */
#include "ui/AccessKeys.h"

#include <cctype>

char AccessKeyOf(ControlHandle control)
{
    switch (control) {
    case IDC_UPDATE: return 'U';
    case IDC_WIRED: return 'W';
    case IDC_WIRELESS: return 'L';
    default: return 0;
    }
}

namespace {

// `key` must be upper case; the cast keeps UTF-8 bytes above 127 from reaching toupper as negative
// values.
bool IsLetter(char c, char key) { return std::toupper(static_cast<unsigned char>(c)) == key; }

// Where the key's letter sits: the first at a word's start, else the first.
std::string::size_type KeyPosition(const std::string& text, char key)
{
    std::string::size_type first = std::string::npos;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (!IsLetter(text[i], key)) continue;
        // In "Wireless link" with L, position 4 is only remembered and 9, after the space, is
        // returned.
        if (i == 0 || !std::isalpha(static_cast<unsigned char>(text[i - 1]))) return i;
        if (first == std::string::npos) first = i;
    }
    return first;
}

}  // namespace

std::string WithAccessKey(ControlHandle control, const std::string& text)
{
    const char key = AccessKeyOf(control);
    if (key == 0) return text;
    std::string escaped;
    for (char c : text) {
        if (c == '&') escaped += '&';
        escaped += c;
    }
    // Searched after the doubling, so the position fits and the marker stays single: "R&D Update"
    // becomes "R&&D &Update".
    const std::string::size_type at = KeyPosition(escaped, key);
    if (at == std::string::npos) return escaped + "(&" + key + ")";
    return escaped.insert(at, "&");
}
