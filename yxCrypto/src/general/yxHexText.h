// Lower-case hexadecimal text of digests, two digits per byte.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstddef>

namespace yx {
namespace cmn {

inline yxString _yxfDigestText(const unsigned char* digest, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    yxString text(length * 2, '0');
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 15];
    }
    return text;
}

} // namespace cmn
} // namespace yx
