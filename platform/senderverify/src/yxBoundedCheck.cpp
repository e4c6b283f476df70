#include "plat/yxBoundedCheck.h"

#include "plat/yxFdIo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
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

} // namespace

std::size_t yxfBoundedAbandoned()
{
    ReapAbandoned();
    return AbandonedWorkers().size();
}

yxeBoundedResult yxfRunBounded(uid_t owner, int deadlineMs, std::initializer_list<int> keep,
                               const std::function<bool()>& check)
{
    ReapAbandoned();
    std::vector<Abandoned>& workers = AbandonedWorkers();
    if (workers.size() >= yxBOUNDED_ABANDONED_MAX ||
        std::any_of(workers.begin(), workers.end(),
                    [owner](const Abandoned& w) { return w.owner == owner; })) {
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
#ifdef YX_COVERAGE_BUILD
        __llvm_profile_write_file();
#endif
        _exit(0);
    }
    close(verdict[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    char byte = 0;
    // -1: nothing by the deadline; 0: the worker ended without a verdict; 1: a verdict.
    int heard = -1;
    for (;;) {
        // Rounded up: a wait cut to whole milliseconds must not end before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{verdict[0], POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(std::max<long long>(0, left)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        size_t got = 0;
        if (n > 0 && yxfReadAtMost(verdict[0], &byte, 1, got)) {
            heard = static_cast<int>(got);
        }
        break;
    }
    close(verdict[0]);

    if (heard < 0) {
        // Nothing by the deadline. Killed, it may still not end (a wait the kernel will not
        // break); then it is left to be reaped later.
        kill(pid, SIGKILL);
        if (waitpid(pid, nullptr, WNOHANG) != pid) {
            workers.push_back({pid, owner});
        }
        return yxeBoundedResult::TimedOut;
    }
    // The worker ends right after its verdict (or has ended without one).
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return heard == 1 && byte == 'y' ? yxeBoundedResult::Passed : yxeBoundedResult::Failed;
}

} // namespace plat
} // namespace yx
