/*
 * Static path helpers, most of which forward to yxcPathUtilImpl. Three answer directly: the
 * separator is fixed, network path detection always fails, and alternate names are always empty.
 * Values come back as return values, except GetAbsolutePathName, which writes an output parameter
 * and returns a success flag.
 */
#include "yxCore/yxcPathUtil.h"

#include "general/yxcPathUtilImpl.h"

namespace yx {
namespace cmn {

yxString yxcPathUtil::AppendSeparator(const yxString& path)
{
    return yxcPathUtilImpl::AppendSeparator(path);
}

yxString yxcPathUtil::RemoveSeparator(const yxString& path)
{
    return yxcPathUtilImpl::RemoveSeparator(path);
}

yxString yxcPathUtil::AppendPath(const yxString& directory, const yxString& name)
{
    // Joining is left to the impl, including how a separator between directory and name is
    // handled.
    return yxcPathUtilImpl::AppendPath(directory, name);
}

yxString yxcPathUtil::GetDirectoryName(const yxString& path)
{
    return yxcPathUtilImpl::GetDirectoryName(path);
}

yxString yxcPathUtil::GetFileName(const yxString& path, bool keepExtension)
{
    // keepExtension is passed through, so the impl decides whether the extension is kept or cut.
    return yxcPathUtilImpl::GetFileName(path, keepExtension);
}

yxString yxcPathUtil::GetExtension(const yxString& path)
{
    return yxcPathUtilImpl::GetExtension(path);
}

yxString yxcPathUtil::ChangeExtension(const yxString& path, const yxString& extension)
{
    return yxcPathUtilImpl::ChangeExtension(path, extension);
}

yxString yxcPathUtil::GetPathRoot(const yxString& path)
{
    return yxcPathUtilImpl::GetPathRoot(path);
}

yxString yxcPathUtil::ExtractRelativePath(const yxString& base, const yxString& path)
{
    return yxcPathUtilImpl::ExtractRelativePath(base, path);
}

bool yxcPathUtil::GetAbsolutePathName(const yxString& path, yxString& output)
{
    // output is written by the impl; the bool tells whether it holds a usable value.
    return yxcPathUtilImpl::GetAbsolutePathName(path, output);
}

yxString yxcPathUtil::GetMaskPath(const yxString& token)
{
    return yxcPathUtilImpl::GetMaskPath(token);
}

yxString yxcPathUtil::GetCurrentModulePathName()
{
    return yxcPathUtilImpl::GetCurrentModulePathName();
}

yxString yxcPathUtil::GetMainModulePathName()
{
    return yxcPathUtilImpl::GetMainModulePathName();
}

char yxcPathUtil::GetDirectorySeparator()
{
    // A fixed POSIX separator, returned with no call to the impl.
    return '/';
}

// There are no network path forms on this system.
bool yxcPathUtil::IsNetworkPath(const yxString& /*path*/, yxString& /*output*/)
{
    return false;
}

// There are no alternate (short) path names on this system.
yxString yxcPathUtil::GetAlternatePathName(const yxString& /*path*/)
{
    return yxString();
}

} // namespace cmn
} // namespace yx
