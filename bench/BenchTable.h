#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The one table corvane-bench prints: sections of rows, each a figure with
// the target it is held against, if any.
class BenchTable {
public:
    void Section(std::string title);
    // `met` is empty for rows without a target.
    void Row(std::string label, std::string figure, std::string target = {}, std::optional<bool> met = {});
    void Append(const BenchTable& other) { lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end()); }
    void Print(std::ostream& out) const;

private:
    struct Line {
        bool section;
        std::string label, figure, target;
        std::optional<bool> met;
    };
    std::vector<Line> lines_;
};

// printf-style formatting for the figures.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
