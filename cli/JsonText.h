#pragma once
#include <nlohmann/json.hpp>
#include <string>

// `value` on one line, keys in the order given, with a space after each ':'
// and ',' (the layout --json has always printed).
inline std::string JsonLine(const nlohmann::ordered_json& value)
{
    std::string line;
    // Indented, raw newlines stand only between items (strings hold them escaped).
    for (const char c : value.dump(0, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) {
        if (c != '\n') line += c;
        else if (!line.empty() && line.back() == ',') line += ' ';
    }
    return line;
}
