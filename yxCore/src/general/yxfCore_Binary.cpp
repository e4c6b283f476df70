/*
 * Compares two byte ranges for equality. The lengths must match first; then a zero length or the
 * same address counts as equal, a null pointer on either side as unequal, and memcmp decides the
 * rest.
 */
#include "yxCore/yxfCore.h"

#include <cstddef>
#include <cstring>

namespace yx {
namespace cmn {

static_assert(sizeof(size_t) >= sizeof(uint64_t), "byte counts must fit memcmp");

bool yxfIsSameBinary(const void* first, uint64_t firstLength, const void* second, uint64_t secondLength)
{
    if (firstLength != secondLength) {
        return false;
    }
    if (firstLength == 0 || first == second) {
        return true;
    }
    if (first == nullptr || second == nullptr) {
        return false;
    }
    return std::memcmp(first, second, static_cast<size_t>(firstLength)) == 0;
}

} // namespace cmn
} // namespace yx
