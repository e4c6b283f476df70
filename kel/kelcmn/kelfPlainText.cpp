/*
 * Turns a decrypted buffer into text: the count of produced bytes is capped at the buffer's size,
 * then cut at the first zero byte, and _kelfPlainText copies that prefix out.
 */
#include "kelfPlainText.h"

#include <algorithm>
#include <cstring>

namespace kel {
namespace cmn {

size_t _kelfPlainTextLength(const uint8_t* plain, size_t capacity, uint32_t produced)
{
    const size_t length = std::min<size_t>(produced, capacity);
    const void* zero = length > 0 ? std::memchr(plain, 0, length) : nullptr;
    // Example: produced 10, capacity 8, first zero at index 5 gives 5; with no zero in the first 8
    // bytes it gives 8.
    return zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - plain) : length;
}

yx::cmn::yxString _kelfPlainText(const std::vector<uint8_t>& plain, uint32_t produced)
{
    return yx::cmn::yxString(reinterpret_cast<const char*>(plain.data()),
                             _kelfPlainTextLength(plain.data(), plain.size(), produced));
}

} // namespace cmn
} // namespace kel
