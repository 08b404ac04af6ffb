/*
 * Collects titles and rows in the order they are added and prints them as padded columns under one
 * heading.
 */
#include "bench/BenchTable.h"

#include <cstdarg>
#include <cstdio>
#include <iomanip>
#include <sstream>

void BenchTable::Section(std::string title) { lines_.push_back({true, std::move(title), {}, {}, {}}); }

void BenchTable::Row(std::string label, std::string figure, std::string target, std::optional<bool> met)
{
    lines_.push_back({false, std::move(label), std::move(figure), std::move(target), met});
}

void BenchTable::Print(std::ostream& out) const
{
    const auto line = [&](const std::string& label, const std::string& figure, const std::string& target,
                          const std::string& met) {
        std::ostringstream text;
        // setw pads but does not cut: a label longer than 58 characters pushes the later columns
        // to the right.
        text << std::left << std::setw(58) << label << std::setw(22) << figure << std::setw(12) << target << met;
        std::string s = text.str();
        // Drops the padding at the end, which a row without a target would otherwise carry.
        s.erase(s.find_last_not_of(' ') + 1);
        out << s << "\n";
    };
    line("measure", "figure", "target", "met");
    // 58 + 22 + 12 for the padded columns, plus 3 for "met".
    out << std::string(95, '-') << "\n";
    for (const Line& l : lines_) {
        if (l.section) out << l.label << "\n";
        else line("  " + l.label, l.figure, l.target, l.met ? (*l.met ? "yes" : "NO") : "");
    }
}

std::string Fmt(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // A longer result is cut to 255 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
