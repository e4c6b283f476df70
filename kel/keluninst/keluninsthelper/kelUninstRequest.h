// One request of the helper, from obtaining the module manager to the reply, without the
// service host: the caller passes the paths and the way to reply, and turns a failure into the
// end of its process.
#pragma once

#include "yxCore/yxfCore.h"

#include <functional>

// How a request ended.
enum keleUninstResult {
    kelUNINST_RESULT_REPLIED,     // the uninstaller ran (whatever its status) and reply was called
    kelUNINST_RESULT_NO_MANAGER,  // the module could not be verified: nothing was loaded or run
    kelUNINST_RESULT_NOT_GENUINE, // the uninstaller failed the integrity check (or its path is
                                  // not shell-quotable); the manager has been freed, nothing ran
};

struct kelsUNINSTPATHS {
    const char* modulePath; // the vendor module
    const char* uninstPath; // the uninstaller executable
    const char* program;    // the uninstaller's program name in the information file
};

// True when text can stand between double quotes in a shell command and still mean exactly
// itself: no '"', '$', '`', '\' and no line break.
constexpr bool kelfIsShellQuotable(const char* text)
{
    for (; *text != '\0'; ++text) {
        const char c = *text;
        if (c == '"' || c == '$' || c == '`' || c == '\\' || c == '\n' || c == '\r') {
            return false;
        }
    }
    return true;
}

// The shell command that runs path: path in one pair of double quotes. Empty when path is not
// shell-quotable, so that no such text ever reaches the shell.
yx::cmn::yxString kelfUninstCommand(const yx::cmn::yxString& path);

// Obtains the module manager, checks the uninstaller against the installation information,
// runs it through the shell and waits for it, then calls reply. The manager stays loaded for
// later requests unless the check failed.
keleUninstResult kelfRunUninstRequest(const kelsUNINSTPATHS& paths, const std::function<void()>& reply);
