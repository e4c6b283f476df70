// realpath(3) with a buffer of the system's full path length.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

// The resolved path of an existing location, or false with the output untouched.
bool _yxfRealPath(const yxString& path, yxString& resolved);

} // namespace cmn
} // namespace yx
