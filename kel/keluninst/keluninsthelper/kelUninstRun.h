// Running the uninstaller: the very file that was checked, by its installed path, with the
// whole of root.
//
// The helper opens the uninstaller once (kelfOpenUninstaller), hashes that open file, and then
// starts the program at the installed path (kelfRunUninstaller). Why what runs is what was
// checked:
//  - the path and the file are checked with the trusted owners first, so nobody but root can
//    rename in the path, replace the file, or open it for writing;
//  - a read lease is taken before the hash: it is refused while anyone (even a trusted writer,
//    or one that kept a descriptor from before the file became root's) has the file open for
//    writing, and any later open for writing breaks it. The lease is looked at right before
//    the start, and nothing is started when it was broken; a writer still waiting on the lease
//    then holds write access, so the kernel refuses the execution with ETXTBSY anyway. From the
//    execution on, the kernel refuses writers for the run's length.
//  - the lease is kept until the program has been executed from that file, and the execution
//    is tied to the file itself, not to the name: the clean start below executes the leased
//    descriptor; under systemd, which starts programs by path only, the unit's main process is
//    looked at once the start has finished: its /proc/<pid>/exe must be the leased file (same
//    device and inode). Another file there (root renamed one into the path after the check)
//    is a mismatch: the unit is killed at once and the request fails as a failed integrity
//    check does. (A main process that has ended before it could be looked at leaves the path,
//    which only root can change, as the guarantee.)
//  - a "#!" script is different: its interpreter opens it again by path after the execution,
//    which nothing can tie to the file. For a script the path must still name the leased file
//    right before the start, the lease is kept until the run ends (no writer can change it
//    meanwhile), and the path is root's alone.
//
// Under systemd (the helper runs as a service of it), the uninstaller runs in a transient
// service unit of its own, "<uninstaller's identifier>.service": full root with none of the
// helper's confinement, standard streams on /dev/null, its own cgroup and journal entries,
// started with Type=exec, so the start has finished once its main process has executed the
// file. The helper waits until the unit has ended; the unit is gone then, whether it succeeded
// or failed. To confine the uninstaller, give that unit a drop-in, for example
//   /etc/systemd/system/<vendor domain>.keluninst.service.d/confine.conf
//   [Service]
//   ProtectHome=read-only
// (the name follows the build's vendor domain). Runs are one at a time across helper
// processes, and the unit's fixed name is what keeps them so: the manager lets one unit hold
// a name, and only root can create system units. A request that finds the name held (a run
// left by a helper that was stopped or killed, a package upgrade for one, or any unit of that
// name that root started) waits until that unit has ended, then runs its own, and is
// answered after its own run. A lock of the helper's could not do this: it would end with the
// helper that held it while the unit runs on, and a lock file is one more thing to guard.
//
// Otherwise (started by hand, the demo, the tests) the helper starts the uninstaller as its own
// child, clean (kelCleanStart.h): a native program from the leased descriptor, opened by the
// installed path, so /proc/self/exe names that path; a "#!" script by the installed path, so
// that $0 is that path and the script finds its bundle from it; a file the kernel will not
// execute as it is (no "#!", not a native program) through /bin/sh, as system() and execvp
// run one, with $0 the installed path and the leased file as what the shell reads. Every
// way its argv (or $0) is the installed path alone, the environment PATH (a fixed system
// path) and KEL_REQUEST_UID (the uid of the client that asked, as the kernel gave it when it
// connected) alone, umask 022, working folder "/", no descriptor beyond 0-2 (those that are
// closed or a terminal become /dev/null), an empty signal mask and default dispositions, and a session of its own without
// a controlling terminal, however the helper itself was started.
//
// The uninstaller's own exit status is never looked at, either way.
#pragma once

#include <sys/types.h>

#include <string>

namespace yx {
namespace plat {
class yxcTrustedOwners;
} // namespace plat
} // namespace yx

// The uninstaller at path, open for reading and leased, when it is a regular file that owners
// alone can change and nobody has open for writing; -1 otherwise, and then why (when given)
// says which of these failed. The caller closes it.
int kelfOpenUninstaller(const char* path, const yx::plat::yxcTrustedOwners& owners,
                        std::string* why = nullptr);

// How a run ended.
enum keleUninstRun {
    kelUNINST_RUN_ENDED,       // the uninstaller ran and has ended (whatever its status)
    kelUNINST_RUN_NOT_STARTED, // nothing ran: the lease was broken, or no process or unit could
                               // be started
    kelUNINST_RUN_NOT_CHECKED, // the path named another file than the checked one: whatever
                               // started was killed before it could be mistaken for the
                               // uninstaller
};

// Runs the uninstaller leased as fd (from kelfOpenUninstaller) by its installed path and
// waits until it has ended; requester (the verified client's uid) is its KEL_REQUEST_UID. Without systemd, with the signal handling of system() meanwhile:
// SIGINT and SIGQUIT ignored, SIGCHLD blocked. The lease is released before it returns.
keleUninstRun kelfRunUninstaller(int fd, const char* path, uid_t requester);
