#include "kelUninstRequest.h"

#include "kelDefine.h"
#include "kelUninstRun.h"
#include "kelcUtil.h"
#include "plat/yxFdIo.h"
#include "plat/yxLeasedRun.h"
#include "plat/yxcTrustedOwners.h"
#include "yxcZqCryptoManager.h"

#include <memory>

using yx::cmn::yxString;

// Decided here alone; everything the request hands them to checks with them.
const yx::plat::yxcTrustedOwners& kelfUninstTrustedOwners()
{
    static const yx::plat::yxcTrustedOwners owners(static_cast<uid_t>(KEL_SETTING_EXTRA_TRUSTED_UID));
    return owners;
}

namespace {

// A request that fails unloads the module, so the next one verifies and loads it afresh.
keleUninstResult UnloadAndRefuse(std::unique_ptr<kelcUtil>& util)
{
    // The cipher of util points at the manager: let it go first.
    util.reset();
    yxcZqCryptoManager::FreeInstance();
    return keleUninstResult::NotGenuine;
}

} // namespace

keleUninstResult kelfRunUninstRequest(const kelsUNINSTPATHS& paths, uid_t requester,
                                      const std::function<void()>& reply)
{
    const yx::plat::yxcTrustedOwners& trust = kelfUninstTrustedOwners();
    std::unique_ptr<kelcUtil> util;
    // Nothing is loaded from a place another user could have changed.
    if (!trust.IsTrustedPath(paths.productDir) || !trust.IsTrustedPath(paths.modulePath)) {
        return UnloadAndRefuse(util);
    }
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(paths.modulePath, trust);
    if (manager == nullptr) {
        return keleUninstResult::NoManager;
    }

    util = std::make_unique<kelcUtil>(manager);
    util->SetTrustedOwners(&trust);
    // Held, and with it the lease, until the request ends, however it ends.
    const yx::plat::yxcFd uninst(yx::plat::yxfOpenLeased(paths.uninstPath, trust));
    if (!uninst.IsOpen() || !util->CheckOpenFileIntegrity(paths.uninstPath, uninst.Get(), paths.program)) {
        return UnloadAndRefuse(util);
    }

    // Whether the uninstaller could be started, and how it ended, is not the helper's business;
    // that something other than the checked file was executed is.
    if (kelfRunUninstaller(uninst.Get(), paths.uninstPath, requester) == keleUninstRun::NotChecked) {
        return UnloadAndRefuse(util);
    }
    reply();
    return keleUninstResult::Replied;
}
