// Leased runs: a program run from the very file that was checked, by its path, with the whole
// of root. Stands in for what a launchd daemon's system() child gets, with the file tied to
// what runs.
//
// The caller opens the program once (yxfOpenLeased), checks that open file (a hash, say), and
// then runs it (yxfRunLeased). Why what runs is what was checked:
//  - the path and the file are checked with the trusted owners first, so nobody but them can
//    rename in the path, replace the file, or open it for writing;
//  - a read lease is taken at the open: it is refused while anyone (even a trusted writer, or
//    one that kept a descriptor from before the file became a trusted owner's) has the file
//    open for writing, and any later open for writing breaks it. The lease is looked at right
//    before the start, and nothing is started when it was broken; a writer still waiting on
//    the lease then holds write access, so the kernel refuses the execution with ETXTBSY
//    anyway. From the execution on, the kernel refuses writers for the run's length.
//  - the lease is kept until the program has been executed from that file, and the execution
//    is tied to the file itself, not to the name: the clean start executes the leased
//    descriptor; under systemd, which starts programs by path only, the unit's main process is
//    looked at once the start has finished: its /proc/<pid>/exe must be the leased file (same
//    device and inode). Another file there (a trusted owner renamed one into the path after the
//    check) is a mismatch: the unit is killed at once and the run answers NotLeasedFile.
//    (A main process that has ended before it could be looked at leaves the path, which only
//    the trusted owners can change, as the guarantee.)
//  - a "#!" script is different: its interpreter opens it again by path after the execution,
//    which nothing can tie to the file. For a script the path must still name the leased file
//    right before the start, the lease is kept until the run ends (no writer can change it
//    meanwhile), and the path is the trusted owners' alone.
//
// Under systemd (this process runs as a service of it, yxTransientUnit.h), the program runs in
// a transient service unit of the caller's name: full root with none of the caller's
// confinement, standard streams on /dev/null, its own cgroup and journal entries, started with
// Type=exec, so the start has finished once its main process has executed the file. The run
// waits until the unit has ended. The unit's fixed name keeps runs one at a time across
// processes: a name held by a running unit is waited for (yxcTransientService::Start).
//
// Otherwise (started by hand, from a session, in tests) the program runs as this process's own
// child, started clean: a native program from the leased descriptor, opened by its path, so
// its /proc/self/exe names that path; a "#!" script by the path, so that $0 is that path and
// the script finds its bundle from it; a file the kernel will not execute as it is (no "#!",
// not a native program) through /bin/sh, as system() and execvp run one, with $0 the path and
// the leased file as what the shell reads (". /proc/<caller>/fd/<fd>", which lives as long as
// the caller waits). Every way its argv (or $0) is the path alone, the environment exactly the
// caller's list, umask 022, working folder "/", no descriptor beyond 0-2 (those that are closed
// or a terminal become /dev/null), an empty signal mask and default dispositions, and a
// session of its own without a controlling terminal, however the caller itself was started.
// Meanwhile the caller has the signal handling of system(): SIGINT and SIGQUIT ignored, SIGCHLD
// blocked. Clean starts are one at a time in a process (a second caller waits for the first
// run to end).
//
// The program's own exit status is never looked at, either way.
#pragma once

#include <string>
#include <vector>

namespace yx {
namespace plat {

class yxcTrustedOwners;

// The program at path, open for reading (close-on-exec) and read-leased, when it is a regular
// file that owners alone can change and nobody has open for writing; -1 otherwise, and then why
// (when given) says which of these failed. The caller closes it, which lets the lease go.
int yxfOpenLeased(const char* path, const yxcTrustedOwners& owners, std::string* why = nullptr);

// How a run ended.
enum class yxeLeasedRun {
    Ended,         // the program ran and has ended (whatever its status); or, in a clean start,
                   // the child found the lease broken or the path naming another file and ran
                   // nothing
    NotStarted,    // nothing ran: the lease was broken, or no process or unit could be started
    NotLeasedFile, // under systemd, the path named another file than the leased one: whatever
                   // started was killed before it could be mistaken for the program
};

struct yxsLEASEDRUN {
    int fd = -1;                          // the program, from yxfOpenLeased
    std::string path;                     // the path it was opened by: argv[0], and what a unit starts
    std::string unitName;                 // under systemd, the unit's name, ending in ".service"
    std::string unitDescription;          // under systemd, shown by systemctl and in the journal
    std::vector<std::string> environment; // "NAME=value" each: the program's whole environment
                                          // (under systemd, besides the manager's own)
};

// Runs the leased program and waits until it has ended: in a transient unit when this process
// runs under systemd, started clean as a child otherwise. The lease is released before it
// returns; the descriptor stays the caller's.
yxeLeasedRun yxfRunLeased(const yxsLEASEDRUN& run);

// The clean start alone, whether or not systemd could start the program: what yxfRunLeased
// does without a service manager.
yxeLeasedRun yxfRunLeasedClean(const yxsLEASEDRUN& run);

} // namespace plat
} // namespace yx
