#pragma once
#include <cstdio>
#include <string>

// A JSON string literal, quotes included.
inline std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;  // UTF-8 passes through as it is
        }
    }
    return out + "\"";
}

inline std::string JsonBool(bool value) { return value ? "true" : "false"; }
