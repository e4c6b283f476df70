// How deep the XML parser would nest elements for a text, found without the parser.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstddef>

namespace yx {
namespace cmn {

// True when parsing text (up to its first zero byte) with the markup's parser cannot nest
// elements deeper than limit. The parser recurses once per level of element nesting, so a
// caller that reads untrusted text checks it here first: the scan itself uses no recursion.
//
// The scan follows the parser's own lexing (tags, quoted values, comments, CDATA, unknown
// and declaration tags, character references, which can reach past quotes and '<'), and it
// errs only towards refusing:
//  - text the parser would stop on with an error is refused, wherever the error is;
//  - a byte of 0xC0 or above must be followed by three (at most, as its class says) bytes of
//    0x80 or above: the parser's UTF-8 reading steps over the bytes after such a byte without
//    looking at them, its legacy reading does not, and text where the two readings could
//    disagree about a '<' or a quote is refused instead of guessed at; so are the three
//    byte-order-mark sequences anywhere but at the start, which only the UTF-8 reading skips
//    as white space.
bool yxfXmlNestingWithin(const yxString& text, size_t limit);

} // namespace cmn
} // namespace yx
