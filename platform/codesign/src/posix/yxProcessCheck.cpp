// Process check: the executable a pid runs, then proof that the pid still names that process.
//
// The pidfd pins one process: once it is open, the pid cannot be handed to another process
// without the pidfd reporting the first one gone. So the executable is placed through
// /proc/<pid>/exe (yxExecutablePlace.h), opened from that placed descriptor, checked, and only then is the pidfd asked whether the process still lives
// and /proc/<pid>/exe asked whether it still runs the same file (an execve in between would
// change it). The order within the check is the code signature's: everything cheap first, the
// hash of the executable last. Without a caller's pidfd one is opened here, which leaves the window between the
// caller learning the pid and this call; where the kernel has no pidfds at all, kill(pid, 0)
// is the weaker last resort.
#include "plat/yxcCodeSign.h"

#include "plat/yxFdIo.h"
#include "yxExecutablePlace.h"
#include "yxcStaticCodeImpl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace yx {
namespace plat {

namespace {

// The pid a pidfd refers to, from /proc/self/fdinfo (-1 once the process has been reaped).
bool PidOfPidfd(int pidfd, pid_t& pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/fdinfo/%d", pidfd);
    yxcFd info(open(path, O_RDONLY | O_CLOEXEC));
    if (info.Get() < 0) {
        return false;
    }
    char text[4096];
    size_t used = 0;
    if (!yxfReadAtMost(info.Get(), text, sizeof(text) - 1, used)) {
        return false;
    }
    text[used] = '\0';
    const char* line = std::strstr(text, "\nPid:\t");
    if (!line) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(line + 6, &end, 10);
    if (errno != 0 || end == line + 6 || (*end != '\n' && *end != '\0')) {
        return false;
    }
    pid = static_cast<pid_t>(value);
    return true;
}

// A pidfd turns readable when its process ends; polling it needs no privilege, where
// signalling another user's process (even with signal 0) would need CAP_KILL. Without a pidfd,
// kill(pid, 0) answers EPERM for a live process of another user.
bool IsAlive(pid_t pid, int pidfd)
{
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int n;
        do {
            n = poll(&p, 1, 0);
        } while (n < 0 && errno == EINTR);
        return n == 0;
    }
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Whether /proc/<pid>/exe still names the file that was checked, compared by mount and inode as
// the kernel records them: a stat would ask the file system, which may be one nobody should ask.
bool StillRuns(pid_t pid, const yxsFileIdentity& checked)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/exe", static_cast<int>(pid));
    yxcFd now(open(path, O_PATH | O_CLOEXEC));
    yxsFileIdentity is;
    return now.Get() >= 0 && yxfFileIdentity(now.Get(), is) && is == checked;
}

} // namespace

yxeSignStatus yxfCheckProcess(pid_t pid, int pidfd, const std::string& requirement)
{
    if (pid <= 0) {
        return yxeSignStatus::ProcessGone;
    }
    yxcFd own(pidfd < 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1);
    if (pidfd < 0) {
        if (own.Get() < 0 && errno != ENOSYS) {
            return yxeSignStatus::ProcessGone;
        }
        pidfd = own.Get();
    } else {
        pid_t pinned = 0;
        if (!PidOfPidfd(pidfd, pinned) || pinned != pid) {
            return yxeSignStatus::ProcessGone;
        }
    }

    int placed = -1;
    yxsFileIdentity checked;
    const yxeSignStatus where = yxfCheckExecutablePlace(pid, placed, checked);
    yxcFd exePath(placed);
    if (where != yxeSignStatus::Ok) {
        return where == yxeSignStatus::UnsafeLocation || IsAlive(pid, pidfd) ? where
                                                                             : yxeSignStatus::ProcessGone;
    }
    // Reopening the placed descriptor opens that very file (the same mount and inode, so the
    // identity read when it was placed is the checked file's), whatever the process has run since.
    char reopen[64];
    std::snprintf(reopen, sizeof(reopen), "/proc/self/fd/%d", exePath.Get());
    yxcFd exe(open(reopen, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (exe.Get() < 0) {
        return IsAlive(pid, pidfd) ? yxeSignStatus::NoFile : yxeSignStatus::ProcessGone;
    }

    // The kernel already maps the executable: no private copy is needed, only the hash.
    std::unique_ptr<yxcStaticCodeImpl> code;
    yxeSignStatus status = yxcStaticCodeImpl::Create(exe.Get(), false, code);
    if (status == yxeSignStatus::Ok) {
        status = code->CheckValidity(requirement, nullptr);
    }
    if (status != yxeSignStatus::Ok) {
        return status;
    }
    if (!IsAlive(pid, pidfd) || !StillRuns(pid, checked)) {
        return yxeSignStatus::ProcessGone;
    }
    return yxeSignStatus::Ok;
}

} // namespace plat
} // namespace yx
