// The named character references that TinyXML does not know, decoded in a step of our own.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstddef>

namespace yx {
namespace cmn {

// Stands in for the "&" of each extra reference in the copy parsed alongside the original. The
// parser treats it like "&" everywhere except that it keeps it, so the copy shows exactly where
// the parser would have decoded a reference. Any byte the tokenizer reads as an ordinary
// non-space, non-name character would do.
constexpr char yxXML_REFERENCE_MARK = '\x01';

// Copies the first `length` bytes of `text` into `marked` with the "&" of every extra reference
// replaced by the mark. False, leaving `marked` alone, when there is no extra reference.
bool _yxfMarkXmlReferences(const char* text, size_t length, yxString& marked);

// Given the parser's result for one decoded value (`plain`) and for the same value read from the
// marked copy (`marked`), builds the value with the extra references decoded into `out`. False
// when the two do not line up as the parser's own reading allows.
bool _yxfDecodeXmlReferences(const yxString& plain, const yxString& marked, yxString& out);

} // namespace cmn
} // namespace yx
