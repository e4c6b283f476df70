#include "plat/yxBoundedCheck.h"

#include "plat/yxFdIo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#ifdef YX_COVERAGE_BUILD
// The profiling runtime of a coverage build writes its counts from an exit handler, which the
// worker's _exit skips; the worker writes them itself, into the profile its parent merges into.
extern "C" int __llvm_profile_write_file(void);
#endif

namespace yx {
namespace plat {

namespace {

struct Abandoned {
    pid_t pid;
    uid_t owner;
};

// The caller is one thread (the service's main queue), so no lock.
std::vector<Abandoned>& AbandonedWorkers()
{
    static std::vector<Abandoned> workers;
    return workers;
}

void ReapAbandoned()
{
    std::vector<Abandoned>& workers = AbandonedWorkers();
    workers.erase(std::remove_if(workers.begin(), workers.end(),
                                 [](const Abandoned& w) {
                                     const pid_t got = waitpid(w.pid, nullptr, WNOHANG);
                                     return got == w.pid || (got < 0 && errno == ECHILD);
                                 }),
                  workers.end());
}

// In the worker: closes everything from 3 up but the descriptors in keep.
void CloseAllBut(std::vector<int> keep)
{
    std::sort(keep.begin(), keep.end());
    unsigned int from = 3;
    for (int fd : keep) {
        if (fd < 3 || static_cast<unsigned int>(fd) < from) {
            continue;
        }
        if (static_cast<unsigned int>(fd) > from) {
            close_range(from, static_cast<unsigned int>(fd) - 1, 0);
        }
        from = static_cast<unsigned int>(fd) + 1;
    }
    close_range(from, UINT_MAX, 0);
}

// Reaps what has ended; true when owner may not start a check now.
bool MustRefuse(uid_t owner)
{
    ReapAbandoned();
    const std::vector<Abandoned>& workers = AbandonedWorkers();
    return workers.size() >= yxBOUNDED_ABANDONED_MAX ||
           std::any_of(workers.begin(), workers.end(),
                       [owner](const Abandoned& w) { return w.owner == owner; });
}

// Kills a worker that gave no verdict in time; one that does not end at once is remembered.
void Abandon(pid_t pid, uid_t owner)
{
    kill(pid, SIGKILL);
    if (waitpid(pid, nullptr, WNOHANG) != pid) {
        AbandonedWorkers().push_back({pid, owner});
    }
}

void Reap(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Waits until fd is readable or the deadline passes; false at the deadline.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Rounded up: a wait cut to whole milliseconds must not end before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(std::max<long long>(0, left)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n > 0;
    }
}

void WriteProfile()
{
#ifdef YX_COVERAGE_BUILD
    __llvm_profile_write_file();
#endif
}

// A request on the reused worker's channel: its number, then its bytes; descriptors beside.
struct RequestHead {
    unsigned int sequence;
};

struct Verdict {
    unsigned int sequence;
    char passed;
};

// The reused worker's loop: one request at a time until its channel closes.
[[noreturn]] void ServeChecks(int channel, const yxcBoundedChecker::Check& check)
{
    std::vector<char> buffer(sizeof(RequestHead) + yxBOUNDED_REQUEST_MAX + 1);
    for (;;) {
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * yxBOUNDED_FDS_MAX)];
        iovec io{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            WriteProfile();
            _exit(0);
        }
        std::vector<int> fds;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (size_t i = 0; i < count; ++i) {
                    int fd;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                    fds.push_back(fd);
                }
            }
        }
        Verdict verdict{0, 'n'};
        const bool whole = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 &&
                           static_cast<size_t>(n) >= sizeof(RequestHead);
        if (whole) {
            RequestHead head;
            std::memcpy(&head, buffer.data(), sizeof head);
            verdict.sequence = head.sequence;
            const std::string request(buffer.data() + sizeof head, static_cast<size_t>(n) - sizeof head);
            verdict.passed = check(request, fds) ? 'y' : 'n';
        }
        // Nothing a check opened, nor the request's descriptors, stays for the next one.
        CloseAllBut({channel});
        if (send(channel, &verdict, sizeof verdict, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof verdict)) {
            WriteProfile();
            _exit(0);
        }
    }
}

} // namespace

std::size_t yxfBoundedAbandoned()
{
    ReapAbandoned();
    return AbandonedWorkers().size();
}

yxeBoundedResult yxfRunBounded(uid_t owner, int deadlineMs, std::initializer_list<int> keep,
                               const std::function<bool()>& check)
{
    if (MustRefuse(owner)) {
        return yxeBoundedResult::Refused;
    }

    int verdict[2];
    if (pipe2(verdict, O_CLOEXEC) != 0) {
        return yxeBoundedResult::Refused;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(verdict[0]);
        close(verdict[1]);
        return yxeBoundedResult::Refused;
    }
    if (pid == 0) {
        std::vector<int> kept(keep);
        kept.push_back(verdict[1]);
        CloseAllBut(kept);
        const char byte = check() ? 'y' : 'n';
        yxfWriteAll(verdict[1], &byte, 1);
        WriteProfile();
        _exit(0);
    }
    close(verdict[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    char byte = 0;
    // -1: nothing by the deadline; 0: the worker ended without a verdict; 1: a verdict.
    int heard = -1;
    size_t got = 0;
    if (WaitReadable(verdict[0], deadline)) {
        heard = yxfReadAtMost(verdict[0], &byte, 1, got) ? static_cast<int>(got) : 0;
    }
    close(verdict[0]);

    if (heard < 0) {
        // Nothing by the deadline. Killed, it may still not end (a wait the kernel will not
        // break); then it is left to be reaped later.
        Abandon(pid, owner);
        return yxeBoundedResult::TimedOut;
    }
    // The worker ends right after its verdict (or has ended without one).
    Reap(pid);
    return heard == 1 && byte == 'y' ? yxeBoundedResult::Passed : yxeBoundedResult::Failed;
}

yxcBoundedChecker::yxcBoundedChecker(Check check) : m_check(std::move(check)) {}

yxcBoundedChecker::~yxcBoundedChecker()
{
    if (m_worker > 0) {
        // Between checks the worker waits for its next request, and its channel's end ends it.
        close(m_channel);
        Reap(m_worker);
    }
}

bool yxcBoundedChecker::Start()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        CloseAllBut({ends[1]});
        // It must not outlive the helper, even one killed before it could close the channel.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(0);
        }
        ServeChecks(ends[1], m_check);
    }
    close(ends[1]);
    m_worker = pid;
    m_channel = ends[0];
    return true;
}

// abandon: it may be stuck, so it is not waited for; otherwise it has ended or is idle.
void yxcBoundedChecker::Stop(bool abandon, uid_t owner)
{
    close(m_channel);
    m_channel = -1;
    if (abandon) {
        Abandon(m_worker, owner);
    } else {
        kill(m_worker, SIGKILL);
        Reap(m_worker);
    }
    m_worker = -1;
}

yxeBoundedResult yxcBoundedChecker::Run(uid_t owner, int deadlineMs, const std::string& request,
                                        std::initializer_list<int> fds)
{
    if (MustRefuse(owner)) {
        return yxeBoundedResult::Refused;
    }
    if (request.size() > yxBOUNDED_REQUEST_MAX || fds.size() > yxBOUNDED_FDS_MAX) {
        return yxeBoundedResult::Failed;
    }
    RequestHead head{++m_sequence};
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes += request;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * yxBOUNDED_FDS_MAX)] = {};
    iovec io{bytes.data(), bytes.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    if (fds.size() > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.begin(), sizeof(int) * fds.size());
    }
    // A worker that has ended since its last check (it died, or was killed) is replaced once.
    bool sent = false;
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (m_worker < 0 && !Start()) {
            return yxeBoundedResult::Refused;
        }
        ssize_t n;
        while ((n = sendmsg(m_channel, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
        }
        sent = n == static_cast<ssize_t>(bytes.size());
        if (!sent) {
            Stop(false, owner);
        }
    }
    if (!sent) {
        return yxeBoundedResult::Refused;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    if (!WaitReadable(m_channel, deadline)) {
        // Nothing by the deadline: this worker is given up, the next check gets a new one.
        Stop(true, owner);
        return yxeBoundedResult::TimedOut;
    }
    Verdict verdict{0, 'n'};
    ssize_t n;
    while ((n = recv(m_channel, &verdict, sizeof verdict, MSG_DONTWAIT)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof verdict) || verdict.sequence != head.sequence) {
        // It ended without a verdict (its channel's end closes only as it exits), or answered
        // out of turn: never a pass, and not reused.
        Stop(n != 0, owner);
        return yxeBoundedResult::Failed;
    }
    return verdict.passed == 'y' ? yxeBoundedResult::Passed : yxeBoundedResult::Failed;
}

} // namespace plat
} // namespace yx
