#pragma once
#include <string>

// `text` safe to print on a terminal. A record from elsewhere could carry
// characters that move the cursor, retitle the window or turn text around:
// C0 and C1 control characters, DEL, bidirectional overrides and isolates,
// and bytes that are not UTF-8 each become '?'. Line feeds stay when
// `keepLines` is set.
std::string PrintableText(const std::string& text, bool keepLines = false);
