// Text from outside the tools (file contents, certificates, information files, file names) as
// the tools print it: nothing in it can drive a terminal.
#pragma once

#include <string>

namespace kel {
namespace tool {

// text with every byte that could act on a terminal, or that is not part of well-formed UTF-8,
// written as \xHH (two upper-case hexadecimal digits): the C0 controls U+0000..U+001F (tab and
// newline included), DEL (U+007F), the C1 controls U+0080..U+009F (each of their two UTF-8
// bytes, e.g. U+009B as \xC2\x9B), and every byte of an ill-formed UTF-8 sequence. Every other
// character, a backslash included, is printed as it is. Every value a tool prints goes through
// here; the tools' own separators (newlines, tabs, ": ") are added around the results.
std::string Printable(const std::string& text);

} // namespace tool
} // namespace kel
