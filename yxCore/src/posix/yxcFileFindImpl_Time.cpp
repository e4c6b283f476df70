/*
 * Reports the current entry's ctime, atime and mtime either as yxcDateTime values or as local-time
 * text formatted with "%#c". Each getter returns false and leaves its output untouched when there
 * is no current entry.
 */
#include "posix/yxcFileFindImpl.h"

#include "yxCore/yxcDateTime.h"

namespace yx {
namespace cmn {

bool yxcFileFindImpl::SetTime(time_t stamp, yxcDateTime& value) const
{
    if (!IsOpened()) {
        return false;
    }
    value = stamp;
    return true;
}

bool yxcFileFindImpl::SetTime(time_t stamp, yxString& text) const
{
    if (!IsOpened()) {
        return false;
    }
    text = yxcDateTime(stamp, yxDATETIME_LOCAL).Format("%#c");
    return true;
}

bool yxcFileFindImpl::GetCreationTime(yxcDateTime& value) const
{
    // st_ctime is the time of the last status change, which POSIX file systems keep instead of a
    // creation time.
    return SetTime(m_stStatus.st_ctime, value);
}

bool yxcFileFindImpl::GetLastAccessTime(yxcDateTime& value) const
{
    return SetTime(m_stStatus.st_atime, value);
}

bool yxcFileFindImpl::GetLastWriteTime(yxcDateTime& value) const
{
    return SetTime(m_stStatus.st_mtime, value);
}

bool yxcFileFindImpl::GetCreationTime(yxString& text) const
{
    return SetTime(m_stStatus.st_ctime, text);
}

bool yxcFileFindImpl::GetLastAccessTime(yxString& text) const
{
    return SetTime(m_stStatus.st_atime, text);
}

bool yxcFileFindImpl::GetLastWriteTime(yxString& text) const
{
    return SetTime(m_stStatus.st_mtime, text);
}

} // namespace cmn
} // namespace yx
