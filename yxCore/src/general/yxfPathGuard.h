// Shared guard for text that is about to reach a system call as a C string.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

// A NUL inside the text would make the system see a shorter, different path than the caller
// named, so such text is refused like an empty one.
inline bool _yxfIsSystemText(const yxString& text)
{
    return !text.empty() && text.find('\0') == yxString::npos;
}

} // namespace cmn
} // namespace yx
