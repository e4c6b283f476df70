/*
 * Static file helpers for existence, deletion, copy, move, attributes and whole-file binary
 * transfer, each forwarding to yxcFileUtilImpl and returning its result unchanged.
 */
#include "yxCore/yxcFileUtil.h"

#include "general/yxcFileUtilImpl.h"

namespace yx {
namespace cmn {

bool yxcFileUtil::IsExists(const yxString& path)
{
    return yxcFileUtilImpl::IsExists(path);
}

bool yxcFileUtil::Delete(const yxString& path)
{
    return yxcFileUtilImpl::Delete(path);
}

bool yxcFileUtil::Copy(const yxString& source, const yxString& destination, bool overwrite)
{
    // overwrite is passed through, so the impl decides what happens when the destination already
    // exists.
    return yxcFileUtilImpl::Copy(source, destination, overwrite);
}

bool yxcFileUtil::Move(const yxString& source, const yxString& destination, bool overwrite)
{
    return yxcFileUtilImpl::Move(source, destination, overwrite);
}

bool yxcFileUtil::SetHidden(const yxString& path, bool hidden)
{
    return yxcFileUtilImpl::SetHidden(path, hidden);
}

bool yxcFileUtil::SetReadOnly(const yxString& path, bool readOnly, yxeUsrFlag who)
{
    // who is handed to the impl together with the flag, so the impl chooses whose access changes.
    return yxcFileUtilImpl::SetReadOnly(path, readOnly, who);
}

bool yxcFileUtil::GetBinary(const yxString& path, yxcBinary& buffer)
{
    // buffer is filled by the impl; read the bool before relying on its contents.
    return yxcFileUtilImpl::GetBinary(path, buffer);
}

bool yxcFileUtil::SetBinary(const yxString& path, const yxcBinary& buffer)
{
    return yxcFileUtilImpl::SetBinary(path, buffer);
}

} // namespace cmn
} // namespace yx
