#include "general/yxcPathUtilImpl.h"

#include "posix/yxfRealPath.h"
#include "yxCore/yxcStringUtil.h"

#include <dlfcn.h>
#include <locale>
#include <unistd.h>

namespace yx {
namespace cmn {

namespace {
constexpr size_t kExecutablePathBuffer = 4096;
} // namespace

yxString yxcPathUtilImpl::GetMainModulePathName()
{
    char buffer[kExecutablePathBuffer] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink does not terminate; a full buffer may hold a cut path, which names nothing.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
        return yxString();
    }
    return yxString(buffer, static_cast<size_t>(length));
}

yxString yxcPathUtilImpl::GetCurrentModulePathName()
{
    Dl_info info{};
    const auto self = &yxcPathUtilImpl::GetCurrentModulePathName;
    if (::dladdr(reinterpret_cast<const void*>(self), &info) == 0 || info.dli_fname == nullptr) {
        return yxString();
    }
    const yxString image(info.dli_fname);
    yxString resolved;
    if (_yxfRealPath(image, resolved)) {
        return resolved;
    }
    // The loader may report the main program by the name it was started with.
    const yxString mainPath = GetMainModulePathName();
    const yxString mainName = GetFileName(mainPath, true);
    if (yxcStringUtil::CompareNoCase(mainName, GetFileName(image, true), std::locale::classic()) == 0) {
        return mainPath;
    }
    return yxString();
}

} // namespace cmn
} // namespace yx
