/*
 * Runs a table of byte strings through PrintableText and compares each result with the text
 * expected on a terminal. Well-formed characters that would steer the terminal or reorder text
 * become one question mark, while in malformed UTF-8 each byte gets its own.
 */
#include <gtest/gtest.h>

#include "cli/PrintableText.h"

namespace {

// What a record from elsewhere could carry into a terminal, and what is
// printed instead.
TEST(PrintableText, ReplacesWhatATerminalWouldActOn)
{
    // Some literals are split because a hex escape takes in every hex digit after it: in "\x9b"
    // "2Jz" the 2 would otherwise join the escape.
    const struct {
        const char* name;
        std::string text;
        std::string printed;
    } cases[] = {
        {"plain ASCII", "image 1.05.dat", "image 1.05.dat"},
        {"Chinese stays", "\xe5\x9b\xba\xe4\xbb\xb6.dat", "\xe5\x9b\xba\xe4\xbb\xb6.dat"},
        {"ESC and BEL", "a\x1b]0;title\x07z", "a?]0;title?z"},
        {"DEL", "a\x7fz", "a?z"},
        {"C1 CSI, U+009B", "a\xc2\x9b" "2Jz", "a?2Jz"},
        {"C1 NEL, U+0085", "a\xc2\x85z", "a?z"},
        {"U+00A0 is text", "a\xc2\xa0z", "a\xc2\xa0z"},
        {"right-to-left override U+202E", "exe.\xe2\x80\xae" "fdp", "exe.?fdp"},
        {"embedding U+202A", "\xe2\x80\xaa" "a", "?a"},
        {"isolates U+2066 and U+2069", "\xe2\x81\xa6" "a\xe2\x81\xa9", "?a?"},
        {"U+2065 is not one", "\xe2\x81\xa5", "\xe2\x81\xa5"},
        {"a lone continuation byte", "a\x80z", "a?z"},
        {"a cut-off sequence", "a\xe5\x9b", "a??"},
        {"an overlong slash", "\xc0\xaf", "??"},
        {"an overlong C1", "\xe0\x82\x9b", "???"},
        {"a surrogate", "\xed\xa0\x80", "???"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
        {"a four-byte character stays", "\xf0\x9f\x94\x91", "\xf0\x9f\x94\x91"},
        {"line feed without keepLines", "a\nb", "a?b"},
    };
    for (const auto& row : cases) EXPECT_EQ(PrintableText(row.text), row.printed) << row.name;
    // With the second argument true, line feeds stay but the carriage return is still replaced.
    EXPECT_EQ(PrintableText("a\nb\r\n", true), "a\nb?\n");
}

}  // namespace
