// Parsing text into a TinyXML document, with the extra named references decoded.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstddef>

class TiXmlDocument;

namespace yx {
namespace cmn {

// Parses the first `length` bytes of `text`, up to any zero byte among them, into `doc`, which
// the caller has emptied. The parser detects the encoding; its error, if any, stays in `doc`.
// False only when the extra references could not be decoded because the two readings of the
// text did not line up; `doc` then holds the parser's own reading.
bool _yxfXmlParse(TiXmlDocument& doc, const char* text, size_t length);
// The same for a text the caller hands over: it is padded in place (without a copy when its
// capacity has a few bytes to spare) and released as soon as the document holds it.
bool _yxfXmlParse(TiXmlDocument& doc, yxString&& text);

} // namespace cmn
} // namespace yx
