// The one form in which every tool prints text from outside: what reaches a terminal is UTF-8
// without a control character.
#include "kelToolText.h"

#include <gtest/gtest.h>

#include <string>

using kel::tool::Printable;

TEST(ToolText, ControlsAndIllFormedBytesAreEscapedTheRestIsKept)
{
    // The table holds std::string rather than const char*, so a case can carry an embedded NUL;
    // the second input is built with an explicit length of 6 and then one '\0' is appended.
    const struct {
        const char* name;
        std::string in;
        // The expected output writes each escaped byte as a backslash, x and two uppercase hex
        // digits, so a literal backslash in the input, as in the first case, must come through
        // unchanged rather than doubled.
        std::string out;
    } cases[] = {
        {"plain ASCII, backslash kept", "a b\\x1B~", "a b\\x1B~"},
        {"ESC, BEL, NUL", std::string("\x1b]0;t\x07", 6) + std::string(1, '\0'), "\\x1B]0;t\\x07\\x00"},
        {"tab, newline, carriage return", "a\tb\nc\r", "a\\x09b\\x0Ac\\x0D"},
        {"DEL", "x\x7fy", "x\\x7Fy"},
        {"C1: CSI U+009B, NEL U+0085, U+0080",
         "\xc2\x9b"
         "2J\xc2\x85\xc2\x80",
         "\\xC2\\x9B2J\\xC2\\x85\\xC2\\x80"},
        {"first character after C1 kept: U+00A0, e-acute", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"three and four bytes kept", "\xe6\x97\xa5\xf0\x9f\x98\x80", "\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"lone continuation byte", "a\x80z", "a\\x80z"},
        {"truncated at the end", "a\xe6\x97", "a\\xE6\\x97"},
        {"truncated before ASCII", "\xe6\x97z", "\\xE6\\x97z"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"encoded surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"bytes that never occur", "\xfe\xff", "\\xFE\\xFF"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // The case name is streamed after the check so a mismatch names the failing case; EXPECT
        // lets the loop go on and report every other case too.
        EXPECT_EQ(Printable(c.in), c.out) << c.name;
    }
}
