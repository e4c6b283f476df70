/*
 * Starts a test's child with its standard output on a pipe, serves that output a line at a time
 * from a buffer, and reaps the child against a deadline, keeping its status and peak memory. Wait,
 * ExitStatus and Alive all go through Reap, which waits for the child once and caches the result,
 * so later calls agree. RawConnect opens a SOCK_SEQPACKET connection; RawConnectAs opens one from
 * a forked child running as another uid and receives the descriptor back over a socket pair.
 */
#include "yxTestProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace yxtest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll treats a negative timeout as waiting forever.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_reaped) {
        // Asked to stop first, so that a program that writes something on its way out (the
        // counts of a coverage build) can; killed when it has not ended shortly after.
        kill(m_pid, SIGTERM);
        // Gives the child one second to end after SIGTERM.
        if (!Reap(1000)) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    if (m_out >= 0) {
        close(m_out);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options)
{
    int out[2];
    // A second Start on the same object is refused, since m_pid is already set.
    if (argv.empty() || m_pid > 0 || pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        if (options.quiet) {
            const int null = open("/dev/null", O_RDWR);
            if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) {
                _exit(126);
            }
        }
        // close_range shuts every descriptor above 2, including both pipe ends once the write end
        // sits on standard output; 126 marks a setup failure and 127 a failed exec.
        if (dup2(out[1], STDOUT_FILENO) < 0 || close_range(3, ~0U, 0) != 0 ||
            (options.dieWithParent && prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)) {
            _exit(126);
        }
        // Runs after the descriptors are closed, so anything it opens reaches the exec'd program
        // unless it is close-on-exec.
        if (options.prepare) {
            options.prepare();
        }
        execv(args[0], args.data());
        _exit(127);
    }
    // Without this the pipe keeps a writer after the child ends, and read never returns 0.
    close(out[1]);
    m_pid = pid;
    m_out = out[0];
    return true;
}

std::optional<std::string> ChildProcess::Line(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Whole lines already buffered are returned before any poll, so one read that brought
        // three lines serves three calls.
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        // After end of output, a trailing partial line stays in m_buffer for Rest.
        if (m_out < 0) {
            return std::nullopt;
        }
        pollfd p = {m_out, POLLIN, 0};
        const int ready = poll(&p, 1, RemainingMs(deadline));
        // A retry keeps the original deadline rather than starting the timeout over.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        // End of output or a read error closes the pipe; the next pass returns a buffered line or
        // nothing.
        if (n <= 0) {
            close(m_out);
            m_out = -1;
            continue;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string ChildProcess::Rest(int timeoutMs)
{
    std::string all;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each Line gets only what is left of one overall deadline, so 30000 ms bounds the whole
    // collection.
    while (const auto line = Line(RemainingMs(deadline))) {
        all += *line + "\n";
    }
    all += m_buffer;
    m_buffer.clear();
    return all;
}

bool ChildProcess::Reap(int timeoutMs)
{
    if (m_reaped) {
        return true;
    }
    if (m_pid <= 0) {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        struct rusage usage = {};
        // Polled every 5 ms; on Linux ru_maxrss is in KiB.
        const pid_t r = wait4(m_pid, &status, WNOHANG, &usage);
        if (r == m_pid) {
            m_reaped = true;
            m_status = status;
            m_maxRssKiB = usage.ru_maxrss;
            return true;
        }
        if (r < 0 || RemainingMs(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::Wait(int timeoutMs)
{
    if (!Reap(timeoutMs)) {
        return -1;
    }
    // A child killed by SIGKILL (9) gives 137.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

int ChildProcess::ExitStatus(int timeoutMs)
{
    return Reap(timeoutMs) && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool ChildProcess::Alive()
{
    // Reap(0) checks once without waiting, and once it reaps, Alive stays false.
    return m_pid > 0 && !Reap(0);
}

int RawConnect(const std::string& path)
{
    sockaddr_un address = {};
    // sun_path must hold the path and its terminating NUL.
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

namespace {

// One byte with room for one descriptor beside it.
struct FdMessage {
    // msg points into this object's own members, which is why copying is deleted.
    FdMessage()
    {
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
    }
    FdMessage(const FdMessage&) = delete;
    FdMessage& operator=(const FdMessage&) = delete;

    char byte = 0;
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
};

} // namespace

int RawConnectAs(const std::string& path, uid_t uid)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        // The kernel records the peer's credentials at connect: switch first.
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) {
            _exit(1);
        }
        const int fd = RawConnect(path);
        if (fd < 0) {
            _exit(1);
        }
        FdMessage m;
        cmsghdr* cm = CMSG_FIRSTHDR(&m.msg);
        cm->cmsg_level = SOL_SOCKET;
        cm->cmsg_type = SCM_RIGHTS;
        cm->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(cm), &fd, sizeof(int));
        _exit(sendmsg(pair[1], &m.msg, 0) == 1 ? 0 : 1);
    }
    // If the child dies without sending, recvmsg then sees end of stream instead of blocking.
    close(pair[1]);
    int fd = -1;
    if (child > 0) {
        FdMessage m;
        if (recvmsg(pair[0], &m.msg, MSG_CMSG_CLOEXEC) == 1) {
            const cmsghdr* cm = CMSG_FIRSTHDR(&m.msg);
            // Only a single SCM_RIGHTS descriptor is taken; otherwise fd stays -1.
            if (cm && cm->cmsg_type == SCM_RIGHTS && cm->cmsg_len == CMSG_LEN(sizeof(int))) {
                std::memcpy(&fd, CMSG_DATA(cm), sizeof(int));
            }
        }
        // Reaped here so the child leaves no zombie.
        waitpid(child, nullptr, 0);
    }
    close(pair[0]);
    return fd;
}

} // namespace yxtest
