// Running the uninstaller: the very file that was checked, started clean.
//
// The helper opens the uninstaller once (kelfOpenUninstaller), hashes that open file, and
// executes that same open file (kelfRunUninstaller, execveat of the descriptor). Between the
// two nothing can change it:
//  - the path and the file are checked with the trusted owners first, so no other user can
//    rename, replace or open it for writing;
//  - a read lease is taken before the hash: it is refused while anyone (even a trusted
//    writer, or one that kept a descriptor from before the file became root's) has the file
//    open for writing, and any later open for writing breaks it. The child checks the lease
//    right before it executes and runs nothing when it was broken; a writer that is still
//    waiting on the lease then holds write access, so the kernel refuses the execution with
//    ETXTBSY anyway. From the execution on, the kernel refuses writers for the run's length.
// The lease is held until the run ends. (Executing a sealed memory copy would close the same
// hole, but the uninstaller finds its bundle through /proc/self/exe, which would then name
// the copy.)
//
// What the uninstaller sees: argv is its installed path alone and /proc/self/exe names the
// installed file, as when the shell started it by path. A "#!" script is an exception the
// kernel makes: executed from a descriptor, its interpreter is given /dev/fd/3 as the script
// (so $0 is /dev/fd/3), and descriptor 3 stays open, read-only, for it to read the script.
//
// A clean start, however the helper was started: the environment is PATH alone (a fixed system
// path), umask 022, working folder "/", no descriptor beyond 0-2 (those that are closed or a
// terminal become /dev/null), an empty signal mask and default dispositions, and a session of
// its own without a controlling terminal.
#pragma once

#include <string>

namespace yx {
namespace plat {
class yxcTrustedOwners;
} // namespace plat
} // namespace yx

// The owners the helper trusts: root, and in a sandbox build the user who built it.
const yx::plat::yxcTrustedOwners& kelfTrustedOwners();

// The uninstaller at path, open for reading and leased, when it is a regular file that the
// trusted owners (root, and the sandbox build's extra owner) alone can change and nobody has
// open for writing; -1 otherwise, and then why (when given) says which of these failed. The
// caller closes it.
int kelfOpenUninstaller(const char* path, std::string* why = nullptr);

// Runs fd (from kelfOpenUninstaller) as path with a clean start and waits until it ends, with
// the signal handling of system(): SIGINT and SIGQUIT ignored and SIGCHLD blocked meanwhile.
// The uninstaller's own status is not looked at. False when no child could be started.
bool kelfRunUninstaller(int fd, const char* path);
