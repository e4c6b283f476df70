#include "yxCore/yxcDirUtil.h"

#include "posix/yxcDirUtilImpl.h"

namespace yx {
namespace cmn {

namespace {
constexpr uint16_t kFolderMode = 0755;
} // namespace

bool yxcDirUtil::IsExists(const yxString& path)
{
    return yxcDirUtilImpl::IsExists(path);
}

bool yxcDirUtil::IsDirectory(const yxString& path)
{
    return yxcDirUtilImpl::IsDirectory(path);
}

bool yxcDirUtil::Create(const yxString& path)
{
    return yxcDirUtilImpl::Create(path, kFolderMode);
}

} // namespace cmn
} // namespace yx
