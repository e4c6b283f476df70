#include "kelUninstRequest.h"

#include "kelUninstRun.h"
#include "kelcUtil.h"
#include "plat/yxcTrustedOwners.h"
#include "yxcZqCryptoManager.h"

#include <unistd.h>

#include <memory>

using yx::cmn::yxString;

namespace {

// Closes the uninstaller's descriptor (and with it the lease) however the request ends.
struct kelsFD {
    int fd = -1;
    ~kelsFD()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
};

keleUninstResult Refuse(std::unique_ptr<kelcUtil>& util)
{
    // The cipher of util points at the manager: let it go first.
    util.reset();
    yxcZqCryptoManager::FreeInstance();
    return kelUNINST_RESULT_NOT_GENUINE;
}

} // namespace

keleUninstResult kelfRunUninstRequest(const kelsUNINSTPATHS& paths, const std::function<void()>& reply)
{
    const yx::plat::yxcTrustedOwners& trust = kelfTrustedOwners();
    std::unique_ptr<kelcUtil> util;
    // Nothing is loaded from a place another user could have changed.
    if (!trust.IsTrustedPath(paths.productDir) || !trust.IsTrustedPath(paths.modulePath)) {
        return Refuse(util);
    }
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(paths.modulePath, trust);
    if (manager == nullptr) {
        return kelUNINST_RESULT_NO_MANAGER;
    }

    util = std::make_unique<kelcUtil>(manager);
    util->SetTrustedOwners(&trust);
    kelsFD uninst;
    uninst.fd = kelfOpenUninstaller(paths.uninstPath);
    if (uninst.fd < 0 || !util->CheckOpenFileIntegrity(paths.uninstPath, uninst.fd, paths.program)) {
        return Refuse(util);
    }

    // Whether the uninstaller could be started, and how it ended, is not the helper's business.
    kelfRunUninstaller(uninst.fd, paths.uninstPath);
    reply();
    return kelUNINST_RESULT_REPLIED;
}
