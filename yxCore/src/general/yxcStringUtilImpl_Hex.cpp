/*
 * Converts bytes to uppercase hexadecimal text and back, the reverse direction parsing each
 * two-character pair with _yxfStrToNumber in hexadecimal.
 */
#include "general/yxcStringUtilImpl.h"
#include "general/yxcStringUtilImpl_Number.h"

namespace yx {
namespace cmn {

yxString yxcStringUtilImpl::ToyxString(const unsigned char* bytes, uint32_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    yxString text;
    if (bytes == nullptr || count == 0) {
        return text;
    }
    text.reserve(static_cast<size_t>(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        // High nibble first: byte 0x3A gives "3A".
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

bool yxcStringUtilImpl::ToHex(const yxString& text, unsigned char* buffer, uint32_t& length)
{
    if (text.size() % 2 != 0) {
        return false;
    }
    const size_t count = text.size() / 2;
    // A null buffer is accepted only for empty text, which succeeds with length 0.
    if (count > length || (count != 0 && buffer == nullptr)) {
        return false;
    }
    // Each pair is read as number text, so a pair that is not hexadecimal simply stores 0.
    for (size_t i = 0; i < count; ++i) {
        // Pair "ff" gives 255; stream extraction also takes a pair with a leading space, so " f"
        // gives 15.
        const uint16_t value = _yxfStrToNumber<uint16_t, char>(text.substr(2 * i, 2), yxNUMBASE_HEX);
        buffer[i] = static_cast<unsigned char>(value & 0xFF);
    }
    // Reached only on success, so every failure leaves length at its capacity value.
    length = static_cast<uint32_t>(count);
    return true;
}

} // namespace cmn
} // namespace yx
