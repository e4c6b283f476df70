#include "yxCleanStart.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace yx {
namespace plat {

namespace {

// What runs a file that the kernel will not execute as it is, as execvp and system() do.
char kShell[] = "/bin/sh";
char kShellName[] = "sh";
char kShellCommand[] = "-c";

// The child runs on a stack of its own, in the caller's memory, until it executes: one stack,
// made once and kept, for the one start under way (g_startLock keeps them one at a time).
constexpr size_t kChildStack = 64 * 1024;
alignas(64) char g_childStack[kChildStack];
std::mutex g_startLock;

struct Start {
    int fd;
    const char* path;
    bool script;
    char* const* envp;
    dev_t dev; // the leased file
    ino_t ino;
    bool quiet[3]; // descriptors 0-2 to put /dev/null on
    // ". /proc/<caller>/fd/<fd>": the shell's command for a file the kernel does not execute.
    char source[64];
};

// The child shares the caller's memory until it executes (CLONE_VM | CLONE_VFORK), so it makes
// system calls only: no allocation, no lock, nothing a sanitizer's bookkeeping would see
// twice. errno is the suspended caller's, which nothing reads meanwhile.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
int StartClean(void* arg)
{
    const Start& s = *static_cast<const Start*>(arg);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        sigaction(sig, &dfl, nullptr); // SIGKILL, SIGSTOP and the C library's own refuse; fine
    }
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0 || setsid() < 0) {
        _exit(127);
    }
    umask(022);
    if (chdir("/") != 0) {
        _exit(127);
    }
    for (int fd = 0; fd <= 2; ++fd) {
        if (s.quiet[fd]) {
            const int null = open("/dev/null", O_RDWR | O_NOCTTY);
            if (null < 0 || (null != fd && (dup2(null, fd) != fd || close(null) != 0))) {
                _exit(127);
            }
        }
    }
    // Everything of the caller's above 2 goes at the execution; the leased descriptor stays
    // usable until then.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        _exit(127);
    }
    // Someone opened the file for writing since it was checked: run nothing.
    if (fcntl(s.fd, F_GETLEASE) != F_RDLCK) {
        _exit(127);
    }
    char* const argv[] = {const_cast<char*>(s.path), nullptr};
    if (!s.script) {
        // The descriptor opened by the installed path: the program's /proc/self/exe names it.
        syscall(SYS_execveat, s.fd, "", argv, s.envp, AT_EMPTY_PATH);
        if (errno != ENOEXEC) {
            _exit(127);
        }
        // Neither a native program nor a "#!" script: the shell runs it, $0 its path. The
        // shell reads the very file that was checked through the caller's own descriptor,
        // which the caller holds, leased, until the run ends; the child keeps no descriptor
        // of its own for it.
        char* const shell[] = {kShellName, kShellCommand, const_cast<char*>(s.source),
                               const_cast<char*>(s.path), nullptr};
        execve(kShell, shell, s.envp);
        _exit(127);
    }
    // The kernel and then the interpreter open a script by the path they are given.
    struct stat named = {};
    if (stat(s.path, &named) != 0 || named.st_dev != s.dev || named.st_ino != s.ino) {
        _exit(127);
    }
    execve(s.path, argv, s.envp);
    _exit(127);
}

} // namespace

bool yxfStartCleanChild(int fd, const char* path, bool script, char* const envp[])
{
    struct stat leased = {};
    if (fstat(fd, &leased) != 0) {
        return false;
    }
    Start start = {fd, path, script, envp, leased.st_dev, leased.st_ino, {}, {}};
    // 0-2 stay what they are, unless closed or a terminal: then /dev/null.
    for (int n = 0; n <= 2; ++n) {
        start.quiet[n] = fcntl(n, F_GETFD) == -1 || isatty(n);
    }
    const int made = std::snprintf(start.source, sizeof start.source, ". /proc/%ld/fd/%d",
                                   static_cast<long>(getpid()), fd);
    if (made <= 0 || static_cast<size_t>(made) >= sizeof start.source) {
        return false;
    }
    const std::lock_guard<std::mutex> one(g_startLock);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction savedInt = {};
    struct sigaction savedQuit = {};
    sigaction(SIGINT, &ignore, &savedInt);
    sigaction(SIGQUIT, &ignore, &savedQuit);
    // No handler of the caller's may run in the child, which shares its memory: every signal
    // waits until the child has reset them all.
    sigset_t all;
    sigset_t savedMask;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &savedMask);

    const pid_t pid = clone(StartClean, g_childStack + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    // SIGCHLD stays blocked until the child is reaped, as system() does.
    sigset_t child = savedMask;
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_SETMASK, &child, nullptr);
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
    sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    return pid > 0;
}

} // namespace plat
} // namespace yx
