#include "kelUninstRun.h"

#include "kelDefine.h"
#include "plat/yxcTrustedOwners.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The only environment the uninstaller gets.
char kPathVariable[] = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// Where the descriptor of a "#!" script is kept for its interpreter.
constexpr int kScriptFd = 3;

// A lease break is announced with a signal to the lease holder; this one is ignored by default,
// so a writer knocking cannot end the helper.
constexpr int kLeaseSignal = SIGURG;

bool IsScript(int fd)
{
    char head[2] = {};
    return pread(fd, head, sizeof head, 0) == 2 && head[0] == '#' && head[1] == '!';
}

// 0-2 stay what they are, unless closed or a terminal: then /dev/null.
void QuietStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 || isatty(fd)) {
            const int null = open("/dev/null", O_RDWR | O_NOCTTY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
}

// In the child, between fork and exec: system calls only.
[[noreturn]] void StartClean(int fd, const char* path, bool script)
{
    for (int sig = 1; sig < NSIG; ++sig) {
        signal(sig, SIG_DFL); // SIGKILL, SIGSTOP and the C library's own refuse; that is fine
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (setsid() < 0) {
        _exit(127);
    }
    umask(022);
    if (chdir("/") != 0) {
        _exit(127);
    }
    QuietStandardDescriptors();
    int execFd = fd;
    if (script) {
        // dup2 onto itself would keep close-on-exec, hence the explicit flags.
        if (dup2(fd, kScriptFd) != kScriptFd || fcntl(kScriptFd, F_SETFD, 0) != 0) {
            _exit(127);
        }
        execFd = kScriptFd;
    }
    // Everything of the helper's above 2 (the script's copy aside) goes at the exec; the
    // checked descriptor stays usable until then.
    if (close_range(script ? kScriptFd + 1 : 3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        _exit(127);
    }
    // Someone opened the file for writing since it was checked: run nothing.
    if (fcntl(fd, F_GETLEASE) != F_RDLCK) {
        _exit(127);
    }
    char* const argv[] = {const_cast<char*>(path), nullptr};
    char* const envp[] = {kPathVariable, nullptr};
    syscall(SYS_execveat, execFd, "", argv, envp, AT_EMPTY_PATH);
    _exit(127);
}

} // namespace

const yx::plat::yxcTrustedOwners& kelfTrustedOwners()
{
    static const yx::plat::yxcTrustedOwners owners(static_cast<uid_t>(KEL_SETTING_EXTRA_TRUSTED_UID));
    return owners;
}

int kelfOpenUninstaller(const char* path, std::string* why)
{
    const auto refuse = [why](const std::string& reason, int fd) {
        if (why != nullptr) {
            *why = reason;
        }
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    };
    const yx::plat::yxcTrustedOwners& trust = kelfTrustedOwners();
    yx::plat::yxsTrustFault fault;
    if (path == nullptr) {
        return refuse("no path is given", -1);
    }
    if (!trust.CheckPath(path, &fault)) {
        return refuse(yx::plat::yxfTrustFaultText(fault), -1);
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return refuse(std::string("it cannot be opened: ") + std::strerror(errno), -1);
    }
    struct stat st {};
    const bool trusted = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && trust.IsTrustedOwner(st.st_uid) &&
                         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!trusted) {
        return refuse("what was opened is not a regular file that only the trusted owners can change", fd);
    }
    if (fcntl(fd, F_SETSIG, kLeaseSignal) != 0 || fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        const int error = errno;
        return refuse(error == EAGAIN
                          ? std::string("no read lease can be taken: someone has it open for writing")
                          : std::string("no read lease can be taken on its file system: ") +
                                std::strerror(error),
                      fd);
    }
    return fd;
}

bool kelfRunUninstaller(int fd, const char* path)
{
    const bool script = IsScript(fd);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction savedInt = {};
    struct sigaction savedQuit = {};
    sigaction(SIGINT, &ignore, &savedInt);
    sigaction(SIGQUIT, &ignore, &savedQuit);
    sigset_t child;
    sigset_t savedMask;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &savedMask);

    const pid_t pid = fork();
    if (pid == 0) {
        StartClean(fd, path, script);
    }
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
    sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return pid > 0;
}
