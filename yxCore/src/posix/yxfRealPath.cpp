#include "posix/yxfRealPath.h"

#include "general/yxfPathGuard.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace yx {
namespace cmn {

bool _yxfRealPath(const yxString& path, yxString& resolved)
{
    if (!_yxfIsSystemText(path)) {
        errno = path.empty() ? ENOENT : EINVAL;
        return false;
    }
    // realpath writes up to PATH_MAX bytes; a smaller buffer would be overrun.
    char buffer[PATH_MAX] = {};
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return false;
    }
    resolved.assign(buffer);
    return true;
}

} // namespace cmn
} // namespace yx
