/*
 * Static directory helpers that forward to the POSIX implementation class. The only logic here is
 * the fixed permission mode used when creating folders.
 */
#include "yxCore/yxcDirUtil.h"

#include "posix/yxcDirUtilImpl.h"

namespace yx {
namespace cmn {

namespace {
// An octal POSIX mode: read, write and search for the owner, read and search for group and others;
// it is passed on every Create call.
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

bool yxcDirUtil::Delete(const yxString& folder)
{
    return yxcDirUtilImpl::Delete(folder);
}

void yxcDirUtil::GetFileList(yxcStringList& list, const yxString& folder, const yxString& filter,
                             bool addFolders, bool recursive)
{
    yxcDirUtilImpl::GetFileList(list, folder, filter, addFolders, recursive);
}

bool yxcDirUtil::IsEmpty(const yxString& folder, bool recursive)
{
    return yxcDirUtilImpl::IsEmpty(folder, recursive);
}

} // namespace cmn
} // namespace yx
