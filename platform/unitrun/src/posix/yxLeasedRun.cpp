#include "plat/yxLeasedRun.h"

#include "plat/yxTransientUnit.h"
#include "yxCleanStart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yx {
namespace plat {

namespace {

bool IsScript(int fd)
{
    char head[2] = {};
    return pread(fd, head, sizeof head, 0) == 2 && head[0] == '#' && head[1] == '!';
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

yxeLeasedRun RunInUnit(const yxsLEASEDRUN& run, bool script)
{
    struct stat leased {};
    struct stat named {};
    // A script is read by path: the path must name the checked file when the unit starts.
    if (fstat(run.fd, &leased) != 0 ||
        (script && (stat(run.path.c_str(), &named) != 0 || !SameFile(named, leased))) ||
        fcntl(run.fd, F_GETLEASE) != F_RDLCK) {
        return yxeLeasedRun::NotStarted;
    }
    yxcTransientService unit;
    if (!unit.Start({run.unitName, run.unitDescription, run.path, run.environment})) {
        return yxeLeasedRun::NotStarted;
    }
    // The start has finished: the main process has executed whatever the path named. (When it
    // has ended already there is nothing left to look at; the path is the trusted owners' alone.)
    const pid_t pid = unit.MainPid();
    if (!script && pid > 0) {
        struct stat running {};
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        if (stat(exe.c_str(), &running) != 0 || !SameFile(running, leased)) {
            unit.Kill();
            unit.WaitForEnd();
            return yxeLeasedRun::NotLeasedFile;
        }
    }
    if (!script) {
        // The kernel now refuses writers for as long as it runs.
        fcntl(run.fd, F_SETLEASE, F_UNLCK);
    }
    unit.WaitForEnd();
    return yxeLeasedRun::Ended;
}

yxeLeasedRun RunClean(const yxsLEASEDRUN& run, bool script)
{
    // Made here: the child may not allocate.
    std::vector<char*> envp;
    for (const std::string& variable : run.environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    return yxfStartCleanChild(run.fd, run.path.c_str(), script, envp.data()) ? yxeLeasedRun::Ended
                                                                             : yxeLeasedRun::NotStarted;
}

// Either way the lease goes when the run has ended.
yxeLeasedRun Released(const yxsLEASEDRUN& run, yxeLeasedRun result)
{
    fcntl(run.fd, F_SETLEASE, F_UNLCK);
    return result;
}

} // namespace

yxeLeasedRun yxfRunLeased(const yxsLEASEDRUN& run)
{
    const bool script = IsScript(run.fd);
    // Whether systemd started this process does not change while it lives.
    static const bool underSystemd = yxfUnderServiceManager();
    return Released(run, underSystemd ? RunInUnit(run, script) : RunClean(run, script));
}

yxeLeasedRun yxfRunLeasedClean(const yxsLEASEDRUN& run)
{
    return Released(run, RunClean(run, IsScript(run.fd)));
}

} // namespace plat
} // namespace yx
