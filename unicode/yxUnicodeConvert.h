// Conversions between the Unicode encoding forms UTF-8, UTF-16 and UTF-32 over caller buffers.
//
// Each routine converts from *sourceStart up to sourceEnd into *targetStart up to targetEnd and
// advances both pointers past what it converted and wrote. It stops at the first character it
// cannot convert or store, leaving the source pointer at that character's first unit, so a
// caller can resume after making room. A null pointer-to-pointer or a reversed range is an
// ill-formed source.
//
// UTF-8 input is well-formed exactly as the Unicode standard defines it (no overlong forms, no
// encoded surrogates, nothing above U+10FFFF, no five- or six-byte forms); anything else is
// ill-formed in both modes. The lenient mode concerns code values: an unpaired UTF-16 surrogate,
// a surrogate or a value above U+10FFFF in UTF-32 becomes U+FFFD and the conversion goes on.
// ConvertUTF32toUTF8 writes U+FFFD for a value above U+10FFFF in both modes, goes on, and reports
// yxUNI_SOURCE_ILLEGAL at the end unless it stopped for another reason first.
#pragma once

#include <cstdint>

namespace yx {
namespace cmn {

using yxUTF8 = uint8_t;
using yxUTF16 = uint16_t;
using yxUTF32 = uint32_t;

enum yxeUniResult {
    yxUNI_OK = 0,
    yxUNI_SOURCE_EXHAUSTED = 1, // the source ends inside a character
    yxUNI_TARGET_EXHAUSTED = 2, // no room for the next character
    yxUNI_SOURCE_ILLEGAL = 3,   // ill-formed sequence, unpaired surrogate or value above U+10FFFF
};

enum yxeUniFlags {
    yxUNI_STRICT = 0,
    yxUNI_LENIENT = 1,
};

yxeUniResult ConvertUTF8toUTF16(const yxUTF8** sourceStart, const yxUTF8* sourceEnd, yxUTF16** targetStart,
                                yxUTF16* targetEnd, yxeUniFlags flags);
yxeUniResult ConvertUTF8toUTF32(const yxUTF8** sourceStart, const yxUTF8* sourceEnd, yxUTF32** targetStart,
                                yxUTF32* targetEnd, yxeUniFlags flags);
yxeUniResult ConvertUTF16toUTF8(const yxUTF16** sourceStart, const yxUTF16* sourceEnd, yxUTF8** targetStart,
                                yxUTF8* targetEnd, yxeUniFlags flags);
yxeUniResult ConvertUTF16toUTF32(const yxUTF16** sourceStart, const yxUTF16* sourceEnd, yxUTF32** targetStart,
                                 yxUTF32* targetEnd, yxeUniFlags flags);
yxeUniResult ConvertUTF32toUTF8(const yxUTF32** sourceStart, const yxUTF32* sourceEnd, yxUTF8** targetStart,
                                yxUTF8* targetEnd, yxeUniFlags flags);
yxeUniResult ConvertUTF32toUTF16(const yxUTF32** sourceStart, const yxUTF32* sourceEnd, yxUTF16** targetStart,
                                 yxUTF16* targetEnd, yxeUniFlags flags);

// Whether the sequence starting at source is complete before sourceEnd and well-formed.
bool isLegalUTF8Sequence(const yxUTF8* source, const yxUTF8* sourceEnd);
// Whether the length bytes at source form exactly one well-formed sequence.
bool isLegalUTF8(const yxUTF8* source, uint32_t length);

} // namespace cmn
} // namespace yx
