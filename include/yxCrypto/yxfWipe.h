// Clearing of key material that the compiler may not drop as a dead store. Every wipe of a
// secret in the library and the product goes through this one function.
#pragma once

#include <string.h>

#include <cstddef>

namespace yx {
namespace cmn {

inline void yxfWipe(void* memory, size_t size)
{
    if (memory != nullptr && size != 0) {
        ::explicit_bzero(memory, size);
    }
}

} // namespace cmn
} // namespace yx
