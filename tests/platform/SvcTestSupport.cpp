/*
 * Runs a test server as a child process whose standard output comes back through a pipe and is
 * read line by line, and opens raw SEQPACKET connections to a Unix socket. A connection can also
 * be opened under another uid: a privileged child connects and passes the descriptor back over a
 * socket pair. ServerProcess keeps the child's pid, the pipe's read end, the bytes read past the
 * last full line, and whether and how the child was reaped. Start must succeed before Line, Alive
 * or ExitStatus are used, and once a wait has reaped the child the destructor no longer kills it.
 */
#include "SvcTestSupport.h"

#include "plat/yxServiceHost.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace svctest {

ServerProcess::~ServerProcess()
{
    // Only a child not yet reaped by Alive or ExitStatus is killed and waited for, so a pid that
    // was already collected is not signalled again.
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        close(m_out);
}

bool ServerProcess::Start(const std::vector<std::string>& argv, const std::function<void()>& prepare)
{
    int fds[2];
    // O_CLOEXEC keeps the pipe out of exec'd programs, but the copy dup2 makes on standard output
    // has no such flag, so in the child only that copy survives exec.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only what the test hands over: no descriptor of the test's own environment.
        // The child dies with the test, even when the test aborts.
        if (dup2(fds[1], STDOUT_FILENO) < 0 || close_range(3, ~0U, 0) != 0 ||
            prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            _exit(127);
        // prepare runs after the other descriptors are closed and before exec, so anything it
        // opens without close-on-exec is inherited by the program.
        if (prepare)
            prepare();
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // args[0] is taken as a path, not searched on PATH; if exec fails the child exits 127,
        // which ExitStatus reports as such.
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent drops its write end so that reads see end of file once the child's side of the
    // pipe is closed.
    close(fds[1]);
    m_pid = pid;
    m_out = fds[0];
    return true;
}

bool ServerProcess::StartService(const std::string& runDir, const std::vector<std::string>& options)
{
    // The server gets the run dir and the service name first, then the extra options.
    std::vector<std::string> argv = {ServerBinary(), runDir, kService};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!Start(argv))
        return false;
    const auto line = Line();
    // Only an exact first line "ready" counts; another line, a timeout or end of output returns
    // false and leaves the child for the destructor to kill.
    return line && *line == "ready";
}

std::optional<std::string> ServerProcess::Line(int timeoutMs)
{
    for (;;) {
        // Whole lines already buffered are handed out before reading more, so one read that
        // brought several lines serves several calls.
        const auto nl = m_buffered.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_buffered.substr(0, nl);
            m_buffered.erase(0, nl + 1);
            return line;
        }
        pollfd p{m_out, POLLIN, 0};
        // The timeout applies to each wait for more data, not to the whole call, so a child
        // writing slowly without a newline can keep this going longer.
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buf[4096];
        const ssize_t n = read(m_out, buf, sizeof(buf));
        // At end of file or on a read error, bytes after the last newline stay buffered and are
        // not returned as a line.
        if (n <= 0)
            return std::nullopt;
        m_buffered.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> ServerProcess::LineStartingWith(const std::string& prefix,
                                                           std::vector<std::string>* skipped, int timeoutMs)
{
    for (;;) {
        auto line = Line(timeoutMs);
        // rfind at position 0 is a prefix test, so an empty prefix matches the first line; a
        // timeout ends the search with nothing.
        if (!line || line->rfind(prefix, 0) == 0)
            return line;
        if (skipped != nullptr)
            skipped->push_back(*line);
    }
}

bool ServerProcess::Alive()
{
    if (m_reaped)
        return false;
    // WNOHANG yields 0 while the child runs; when it yields the pid the status is kept, and later
    // calls answer false without waiting again.
    const pid_t r = waitpid(m_pid, &m_status, WNOHANG);
    if (r == m_pid)
        m_reaped = true;
    return r == 0;
}

int ServerProcess::ExitStatus(int timeoutMs)
{
    // Checks every 10 ms; with the default 5000 ms that is at most 501 checks. A child killed by a
    // signal is reaped but still gives -1.
    for (int waited = 0; !m_reaped && waited <= timeoutMs; waited += 10) {
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_reaped = true;
        else
            usleep(10000);
    }
    return m_reaped && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

std::string ServerBinary()
{
    return YX_SVC_TEST_SERVER;
}

int RawConnect(const std::string& path)
{
    sockaddr_un addr{};
    // A path as long as sun_path or longer is refused so that the copy below, terminator included,
    // fits.
    if (path.size() >= sizeof(addr.sun_path))
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

namespace {

// One byte with room for one descriptor beside it.
struct FdMessage {
    // The pointers refer to the struct's own members, which is why copying is deleted: a copy
    // would still point into the original.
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
    // Control space for exactly one descriptor, aligned so that CMSG_FIRSTHDR can place a cmsghdr
    // at its start.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
};

} // namespace

int RawConnectAs(const std::string& path, uid_t uid)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    const pid_t child = fork();
    // Groups and gid are changed before the uid, since after giving up the uid the child could no
    // longer change them; this needs privilege, and any failure ends the child with 1 and this
    // call with -1.
    if (child == 0) {
        // The kernel records the peer's credentials at connect: switch first.
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(1);
        const int fd = RawConnect(path);
        if (fd < 0)
            _exit(1);
        FdMessage m;
        cmsghdr* cm = CMSG_FIRSTHDR(&m.msg);
        cm->cmsg_level = SOL_SOCKET;
        cm->cmsg_type = SCM_RIGHTS;
        cm->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(cm), &fd, sizeof(int));
        // The descriptor travels with exactly one data byte, and the child's exit status reports
        // whether that byte was sent.
        _exit(sendmsg(pair[1], &m.msg, 0) == 1 ? 0 : 1);
    }
    // The parent closes the child's end; if fork failed, child is negative and -1 is returned.
    close(pair[1]);
    int fd = -1;
    if (child > 0) {
        FdMessage m;
        // Only one data byte with a single-descriptor SCM_RIGHTS header is accepted; anything else
        // leaves fd at -1.
        if (recvmsg(pair[0], &m.msg, MSG_CMSG_CLOEXEC) == 1) {
            const cmsghdr* cm = CMSG_FIRSTHDR(&m.msg);
            if (cm && cm->cmsg_type == SCM_RIGHTS && cm->cmsg_len == CMSG_LEN(sizeof(int)))
                std::memcpy(&fd, CMSG_DATA(cm), sizeof(int));
        }
        // Reaping the child leaves no zombie; the received descriptor stays open here after the
        // child exits.
        waitpid(child, nullptr, 0);
    }
    close(pair[0]);
    return fd;
}

bool SeesEnd(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char c;
    // A pending byte is consumed and counts as not ended; only end of file or a reset count as the
    // peer closing.
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

bool HasRecord(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char c;
    // MSG_PEEK leaves the record for the test to read; a zero-length read, as at end of file,
    // counts as no record.
    return recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
}

} // namespace svctest
