#pragma once
#include <string>

// `text` safe to print on a terminal: control characters (which a record
// from elsewhere could carry to move the cursor or retitle the window)
// become '?'. Line feeds stay when `keepLines` is set.
std::string PrintableText(const std::string& text, bool keepLines = false);
