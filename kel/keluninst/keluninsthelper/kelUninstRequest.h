// One request of the helper, from obtaining the module manager to the reply, without the
// service host: the caller passes the paths and the way to reply, and turns a failure into the
// end of its process.
#pragma once

#include "kelBuildSettings.h"
#include "yxCore/yxfCore.h"

#include <sys/types.h>

#include <functional>

// How a request ended.
enum class keleUninstResult {
    Replied,    // the uninstaller ran (whatever its status) and reply was called
    NoManager,  // the module could not be verified: nothing was loaded or run
    NotGenuine, // the uninstaller failed the integrity check, something the request relies on
                // could be changed by an untrusted user, or another file than the checked one
                // was executed (and killed); the manager has been freed, the uninstaller did
                // not run
};

namespace yx {
namespace plat {
class yxcTrustedOwners;
} // namespace plat
} // namespace yx

// The owners the helper trusts with everything a request relies on: root, and in a sandbox
// build the user who built it. Whoever checks what a request would find asks the same owners.
const yx::plat::yxcTrustedOwners& kelfUninstTrustedOwners();

struct kelsUNINSTPATHS {
    const char* productDir; // the product folder
    const char* modulePath; // the vendor module
    const char* uninstPath; // the uninstaller executable
    const char* program;    // the uninstaller's program name in the information file
};

// Obtains the module manager, checks the uninstaller against the installation information,
// runs it from the very file that was checked (kelUninstRun.h), telling it the requester's
// uid, and waits for it, then calls reply. The product folder (with every folder above it), the module, every folder the
// information-file lookup passes, the information file and the uninstaller must be changeable
// by the trusted owners alone, or the request fails as a mismatch does. The manager stays
// loaded for later requests unless the request failed.
//
// The reply is a callback fired inside the request rather than a result the caller acts on:
// only the request knows that the uninstaller has run, so it alone answers, once, after the
// run; no caller can answer a request that failed, which must end the helper unanswered.
keleUninstResult kelfRunUninstRequest(const kelsUNINSTPATHS& paths, uid_t requester,
                                      const std::function<void()>& reply);
