/*
 * Decides whether a byte buffer is UTF-8 text: a leading byte-order mark settles it at once;
 * otherwise each byte from 0x80 up must start a well-formed sequence of two to four bytes, and at
 * least one such sequence must occur.
 */
#include "general/yxcMarkupImpl.h"

#include <cstring>

namespace yx {
namespace cmn {

namespace {

// A continuation byte has the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

} // namespace

bool yxcMarkupImpl::IsUTF8(const unsigned char* bytes, int32_t length)
{
    if (bytes == nullptr || length < 0) {
        return false;
    }
    if (length == 0) {
        // A length of zero means the text is zero-terminated, so it is measured here; an empty
        // text is not UTF-8.
        if (bytes[0] == 0) {
            return false;
        }
        length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(bytes)));
    }
    const auto size = static_cast<size_t>(length);
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return true;
    }

    bool multiByte = false;
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        size_t trail = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            trail = 3;
        } else {
            // 0xC0 and 0xC1 only start overlong forms; the rest cannot lead at all.
            return false;
        }
        // The whole sequence must fit: with size 5 and a three-byte lead at i = 3, only one byte
        // is left, so the text is rejected.
        if (trail > size - i - 1) {
            return false;
        }
        for (size_t k = 1; k <= trail; ++k) {
            if (!IsContinuation(bytes[i + k])) {
                return false;
            }
        }
        // E0 followed by a byte below A0 would encode a code point below 0x800, which is an
        // overlong form.
        if (lead == 0xE0 && bytes[i + 1] < 0xA0) {
            return false;
        }
        if (trail == 3) {
            const uint32_t code = (static_cast<uint32_t>(lead & 0x07) << 18) |
                                  (static_cast<uint32_t>(bytes[i + 1] & 0x3F) << 12) |
                                  (static_cast<uint32_t>(bytes[i + 2] & 0x3F) << 6) |
                                  static_cast<uint32_t>(bytes[i + 3] & 0x3F);
            // F0 90 80 80 gives 0x10000 and passes; F4 90 80 80 gives 0x110000, which is beyond
            // Unicode.
            if (code < 0x10000 || code > 0x10FFFF) {
                return false;
            }
        }
        multiByte = true;
        i += trail + 1;
    }
    // Text that is all ASCII counts as not UTF-8.
    return multiByte;
}

} // namespace cmn
} // namespace yx
