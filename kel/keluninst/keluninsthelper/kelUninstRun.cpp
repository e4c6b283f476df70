#include "kelUninstRun.h"

#include "kelCleanStart.h"
#include "kelDefine.h"
#include "plat/yxFdIo.h"
#include "plat/yxTransientUnit.h"
#include "plat/yxcTrustedOwners.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A lease break is announced with a signal to the lease holder; this one is ignored by default,
// so a writer knocking cannot end the helper.
constexpr int kLeaseSignal = SIGURG;

// What the uninstaller's unit is called: after the program it runs, so that a drop-in for it
// names the product.
constexpr char kUnitName[] = KEL_SETTING_VENDOR_DOMAIN ".keluninst.service";
constexpr char kUnitDescription[] = KEL_SETTING_PRODUCT_NAME " uninstaller";
// Its variables besides systemd's own, as in the clean start: this and who asked.
constexpr char kUnitPath[] = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool IsScript(int fd)
{
    char head[2] = {};
    return pread(fd, head, sizeof head, 0) == 2 && head[0] == '#' && head[1] == '!';
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

keleUninstRun RunInUnit(int fd, const char* path, bool script, const std::string& request)
{
    struct stat leased {};
    struct stat named {};
    // A script is read by path: the path must name the checked file when the unit starts.
    if (fstat(fd, &leased) != 0 || (script && (stat(path, &named) != 0 || !SameFile(named, leased))) ||
        fcntl(fd, F_GETLEASE) != F_RDLCK) {
        return kelUNINST_RUN_NOT_STARTED;
    }
    yx::plat::yxcTransientService unit;
    if (!unit.Start(
            {kUnitName, std::string(kUnitDescription) + " (" + path + ")", path, {kUnitPath, request}})) {
        return kelUNINST_RUN_NOT_STARTED;
    }
    // The start has finished: the main process has executed whatever the path named. (When it
    // has ended already there is nothing left to look at; the path is root's alone.)
    const pid_t pid = unit.MainPid();
    if (!script && pid > 0) {
        struct stat running {};
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        if (stat(exe.c_str(), &running) != 0 || !SameFile(running, leased)) {
            unit.Kill();
            unit.WaitForEnd();
            return kelUNINST_RUN_NOT_CHECKED;
        }
    }
    if (!script) {
        // The kernel now refuses writers for as long as it runs.
        fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    unit.WaitForEnd();
    return kelUNINST_RUN_ENDED;
}

} // namespace

int kelfOpenUninstaller(const char* path, const yx::plat::yxcTrustedOwners& owners, std::string* why)
{
    const auto refuse = [why](const std::string& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return -1;
    };
    if (path == nullptr) {
        return refuse("no path is given");
    }
    yx::plat::yxsTrustFault fault;
    if (!owners.CheckPath(path, &fault)) {
        return refuse(yx::plat::yxfTrustFaultText(fault));
    }
    yx::plat::yxcFd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return refuse(std::string("it cannot be opened: ") + std::strerror(errno));
    }
    struct stat st {};
    const bool trusted = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                         owners.IsTrustedOwner(st.st_uid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!trusted) {
        return refuse("what was opened is not a regular file that only the trusted owners can change");
    }
    if (fcntl(fd.Get(), F_SETSIG, kLeaseSignal) != 0 || fcntl(fd.Get(), F_SETLEASE, F_RDLCK) != 0) {
        const int error = errno;
        return refuse(error == EAGAIN
                          ? std::string("no read lease can be taken: someone has it open for writing")
                          : std::string("no read lease can be taken on its file system: ") +
                                std::strerror(error));
    }
    return fd.Release();
}

keleUninstRun kelfRunUninstaller(int fd, const char* path, uid_t requester)
{
    // The number alone: a name would need a lookup that a directory service could stall.
    const std::string request =
        std::string(kel::cmn::kelREQUEST_UID_VARIABLE) + "=" + std::to_string(requester);
    const bool script = IsScript(fd);
    keleUninstRun result;
    // Whether systemd started the helper does not change while it lives.
    static const bool underSystemd = yx::plat::yxfUnderServiceManager();
    if (underSystemd) {
        result = RunInUnit(fd, path, script, request);
    } else {
        result =
            kelfRunClean(fd, path, script, request.c_str()) ? kelUNINST_RUN_ENDED : kelUNINST_RUN_NOT_STARTED;
    }
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return result;
}
