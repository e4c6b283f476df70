// Core types and free functions of the library.
#pragma once

#include <string>

namespace yx {
namespace cmn {

// The library's text type: narrow bytes holding UTF-8.
using yxString = std::string;

// Deletes what the pointer holds and nulls it; false when there was nothing to delete.
template <typename T>
inline bool yxfSafeDelete(T*& pointer)
{
    if (pointer == nullptr) {
        return false;
    }
    delete pointer;
    pointer = nullptr;
    return true;
}

} // namespace cmn
} // namespace yx
