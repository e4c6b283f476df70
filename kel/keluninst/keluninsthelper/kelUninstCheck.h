// Why the helper would refuse: its checks of one request, made through the very functions the
// request makes them with, each answered with a sentence, for an administrator to read. The
// helper itself says nothing on purpose; this is where it is explained.
//
// Reads only, bounded as the helper reads: nothing is run, written, deleted, chmod-ed or
// started. The module is verified and loaded into the asking process as the helper loads it, but
// a module that does not load is left on disk. The uninstaller's read lease is taken to see
// that it can be, and let go at once. The service is probed by connecting and closing without
// sending anything.
#pragma once

#include <string>
#include <vector>

enum class keleCheckVerdict {
    Ok,
    Failed,
    Skipped, // could not be made because an earlier check failed
};

struct kelsUNINSTCHECK {
    std::string name; // what was checked, a few words
    keleCheckVerdict verdict = keleCheckVerdict::Ok;
    std::string sentence;           // why it failed or was skipped; "" when ok
    std::vector<std::string> notes; // what was found on the way (dates, hashes, states): informational
};

// The helper's checks for the product folder productDir (the module, the uninstaller and the
// information file below it, as the helper finds them) and the service socket in runDir, in
// the helper's order: trusted owners, module, information file, uninstaller, service.
std::vector<kelsUNINSTCHECK> kelfCheckUninstRequest(const std::string& productDir, const std::string& runDir);

// A helper process running now. A helper verifies and loads the module once, at its first
// request, and serves with it until it ends (a failed request unloads it): what the checks say
// is what a freshly started helper would decide, not what this one does.
struct kelsRUNNING_HELPER {
    int pid = 0;
    std::string started;             // "2026-12-14 10:00:00 UTC"; "" when unknown
    bool holdsModule = false;        // it has the module mapped
    bool moduleReplaced = false;     // and that is no longer the file at the module's path
    bool executableReplaced = false; // its own executable was replaced since it started
};

// The helpers that run now for the product folder productDir (as kelfCheckUninstRequest takes
// it): the processes of this helper's executable. Only root sees them all.
std::vector<kelsRUNNING_HELPER> kelfRunningHelpers(const std::string& productDir);

// Whether the helper would serve the genuine client: no check failed.
bool kelfWouldServe(const std::vector<kelsUNINSTCHECK>& checks);
