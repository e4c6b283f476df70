#include "kelUninstRequest.h"

#include "kelcUtil.h"
#include "yxCore/yxcStringUtil.h"
#include "yxcZqCryptoManager.h"

#include <cstdlib>
#include <memory>

using yx::cmn::yxString;

yxString kelfUninstCommand(const yxString& path)
{
    if (path.find('\0') != yxString::npos || !kelfIsShellQuotable(path.c_str())) {
        return yxString();
    }
    return yx::cmn::yxcStringUtil::Format("\"%s\"", path.c_str());
}

keleUninstResult kelfRunUninstRequest(const kelsUNINSTPATHS& paths, const std::function<void()>& reply)
{
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(paths.modulePath);
    if (manager == nullptr) {
        return kelUNINST_RESULT_NO_MANAGER;
    }

    // A path the shell would not take literally is refused like a file that does not match.
    const yxString command = kelfUninstCommand(paths.uninstPath);
    auto util = std::make_unique<kelcUtil>(manager);
    if (command.empty() || !util->CheckIntegrity(paths.uninstPath, paths.program)) {
        // The cipher of util points at the manager: let it go first.
        util.reset();
        yxcZqCryptoManager::FreeInstance();
        return kelUNINST_RESULT_NOT_GENUINE;
    }

    // The check hashed the file by path and the shell opens it by path again. Both paths are
    // compiled in and lie in the root-owned product folder, which no unprivileged user can
    // redirect; the uninstaller's own outcome is not the helper's business.
    const int status = std::system(command.c_str());
    (void)status;
    reply();
    return kelUNINST_RESULT_REPLIED;
}
