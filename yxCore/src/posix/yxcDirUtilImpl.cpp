#include "posix/yxcDirUtilImpl.h"

#include "general/yxfPathGuard.h"
#include "yxCore/yxcPathUtil.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <vector>

namespace yx {
namespace cmn {

bool yxcDirUtilImpl::IsExists(const yxString& path)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool yxcDirUtilImpl::IsDirectory(const yxString& path)
{
    return IsExists(path);
}

bool yxcDirUtilImpl::Create(const yxString& path, uint16_t mode)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    // No folder path the system accepts is longer; the bound also bounds the walk below.
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Walk up to the nearest existing folder, then make the missing ones top-down. Each level
    // is normalised the same way, so "a/b/" and "a/b" name the same folder.
    std::vector<yxString> missing;
    yxString folder = yxcPathUtil::RemoveSeparator(path);
    while (!IsExists(folder)) {
        if (folder.empty()) {
            // A relative single name, or a folder right under the root, has no parent to make.
            return false;
        }
        missing.push_back(folder);
        folder = yxcPathUtil::RemoveSeparator(yxcPathUtil::GetDirectoryName(folder));
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), static_cast<mode_t>(mode)) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace cmn
} // namespace yx
