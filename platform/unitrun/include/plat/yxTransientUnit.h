// Transient service units: stands in for what launchd gives a daemon's child, a process with
// the whole of root, outside the daemon's own confinement.
//
// A service confined by its unit (capabilities, read-only file system, no network, ...)
// passes that confinement on to every child it forks. To start a program with none of it, the
// service asks the service manager (systemd, over sd-bus) to start the program as a unit of
// its own, then waits for that unit to end. The unit is created from nothing but what is set
// here, so it has systemd's defaults for a system service: root, every capability, the real
// file system and network, a session of its own, working folder "/". An administrator
// confines it, where wanted, with a drop-in for its name (/etc/systemd/system/<name>.d/).
//
// The manager is reached on its private socket (root only, no D-Bus daemon in between), or
// on the system bus when that socket cannot be used. The unit is collected as soon as it has
// ended, whether it succeeded or not (its journal entries stay); asked about afterwards, it
// reads as inactive, which is what the waiter looks for. Every call is synchronous: the
// caller waits, as it would for a child.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace yx {
namespace plat {

// True when this process runs as a service of the system's service manager: it can then ask
// the manager to start others. False when started by hand, from a session or a container
// without systemd; those start their children themselves.
bool yxfUnderServiceManager();

struct yxsTRANSIENTSERVICE {
    std::string name;                     // the unit's name, ending in ".service"
    std::string description;              // shown by systemctl and in the journal
    std::string path;                     // absolute path of the program, run with argv = { path }
    std::vector<std::string> environment; // "NAME=value" each, for the program, besides systemd's own
};

class yxcTransientServiceImpl;

// One transient service: started once, then waited for. Closing (or destroying) it closes the
// connection to the manager; the unit does not depend on it.
class yxcTransientService {
public:
    yxcTransientService();
    ~yxcTransientService();
    yxcTransientService(const yxcTransientService&) = delete;
    yxcTransientService& operator=(const yxcTransientService&) = delete;

    // Starts the program with its standard streams on /dev/null and waits until the start has
    // finished: the main process has executed the program, or the start failed. The name is
    // one unit's at a time, which the manager enforces: while a unit of that name runs (left
    // by an earlier process that was stopped, or started by root), this waits until it has
    // ended, however long that takes, and then starts its own. False when the manager cannot
    // be reached or refuses, or the name stays held by a unit that does not run (a unit file
    // of that name, or a failed unit kept: root's to remove).
    bool Start(const yxsTRANSIENTSERVICE& service);
    // After Start: the main process; 0 when it has ended already or never ran.
    pid_t MainPid() const;
    // Ends every process of the unit at once (SIGKILL).
    bool Kill();
    // Waits until the unit has ended (no process left, no job pending). When the manager can
    // no longer be asked, waits for the main process instead. False when it cannot tell.
    bool WaitForEnd();
    // Closes the connection to the manager.
    void Close();

private:
    std::unique_ptr<yxcTransientServiceImpl> m_pImpl;
};

} // namespace plat
} // namespace yx
