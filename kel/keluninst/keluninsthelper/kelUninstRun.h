// Running the uninstaller: the very file that was checked, by its installed path, with the
// whole of root.
//
// The helper opens the uninstaller once, leased (yxfOpenLeased), hashes that open file, and
// then runs the program at the installed path (kelfRunUninstaller). plat/yxLeasedRun.h says
// why what runs is what was checked, and how it is started with systemd and without. What is
// decided here is the helper's: what the run is called, and what it is told.
//
// Under systemd (the helper runs as a service of it), the uninstaller runs in a transient
// service unit of its own, "<uninstaller's identifier>.service", which the helper waits for
// until it has ended; the unit is gone then, whether it succeeded or failed. To confine the
// uninstaller, give that unit a drop-in, for example
//   /etc/systemd/system/<vendor domain>.keluninst.service.d/confine.conf
//   [Service]
//   ProtectHome=read-only
// (the vendor domain is the build's). Runs are one at a time across helper
// processes, and the unit's fixed name is what keeps them so: the manager lets one unit hold
// a name, and only root can create system units. A request that finds the name held (a run
// left by a helper that was stopped or killed, a package upgrade for one, or any unit of that
// name that root started) waits until that unit has ended, then runs its own, and is
// answered after its own run. A lock of the helper's could not do this: it would end with the
// helper that held it while the unit runs on, and a lock file is one more thing to guard.
//
// Otherwise (started by hand, the demo, the tests) the helper starts the uninstaller as its own
// child, clean. Every way its argv (or $0) is the installed path alone, and its environment
// PATH (a fixed system path) and KEL_REQUEST_UID (the uid of the client that asked, as the
// kernel gave it when it connected) alone.
//
// The uninstaller's own exit status is never looked at, either way.
#pragma once

#include <sys/types.h>

// How a run ended.
enum class keleUninstRun {
    Ended,      // the uninstaller ran and has ended (whatever its status)
    NotStarted, // nothing ran: the lease was broken, or no process or unit could be started
    NotChecked, // the path named another file than the checked one: whatever started was
                // killed before it could be mistaken for the uninstaller
};

// Runs the uninstaller leased as fd (from yxfOpenLeased) by its installed path and waits until
// it has ended; requester (the verified client's uid) is its KEL_REQUEST_UID. Without systemd,
// with the signal handling of system() meanwhile: SIGINT and SIGQUIT ignored, SIGCHLD blocked.
// The lease is released before it returns.
keleUninstRun kelfRunUninstaller(int fd, const char* path, uid_t requester);
