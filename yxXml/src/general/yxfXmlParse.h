// Parsing text into a TinyXML document, with the extra named references decoded.
#pragma once

#include <cstddef>

class TiXmlDocument;

namespace yx {
namespace cmn {

// Parses the first `length` bytes of `text`, up to any zero byte among them, into `doc`, which
// the caller has emptied. The parser detects the encoding; its error, if any, stays in `doc`.
void _yxfXmlParse(TiXmlDocument& doc, const char* text, size_t length);

} // namespace cmn
} // namespace yx
