#include "kelfPlainText.h"

#include <algorithm>
#include <cstring>

namespace kel {
namespace cmn {

yx::cmn::yxString _kelfPlainText(const std::vector<uint8_t>& plain, uint32_t produced)
{
    const size_t length = std::min<size_t>(produced, plain.size());
    const void* zero = std::memchr(plain.data(), 0, length);
    const size_t textLength =
        zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - plain.data()) : length;
    return yx::cmn::yxString(reinterpret_cast<const char*>(plain.data()), textLength);
}

} // namespace cmn
} // namespace kel
