/*
 * Supplies yxcFileFind's time accessors, which forward to the same impl as the other members. Each
 * time is offered in two overloads, one filling a yxcDateTime and one filling text, and both
 * return the impl's success flag.
 */
#include "yxCore/yxcFileFind.h"

#include "posix/yxcFileFindImpl.h"

namespace yx {
namespace cmn {

bool yxcFileFind::GetCreationTime(yxcDateTime& value) const
{
    return m_pImpl->GetCreationTime(value);
}

bool yxcFileFind::GetLastAccessTime(yxcDateTime& value) const
{
    return m_pImpl->GetLastAccessTime(value);
}

bool yxcFileFind::GetLastWriteTime(yxcDateTime& value) const
{
    return m_pImpl->GetLastWriteTime(value);
}

bool yxcFileFind::GetCreationTime(yxString& text) const
{
    return m_pImpl->GetCreationTime(text);
}

bool yxcFileFind::GetLastAccessTime(yxString& text) const
{
    return m_pImpl->GetLastAccessTime(text);
}

bool yxcFileFind::GetLastWriteTime(yxString& text) const
{
    return m_pImpl->GetLastWriteTime(text);
}

} // namespace cmn
} // namespace yx
