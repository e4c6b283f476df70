// A check that must not hold the caller's thread: it runs in a forked worker process and the
// caller waits for its verdict up to a deadline.
//
// Why a process: the sender check reads a file another user may have a say over, and a read the
// kernel has already handed to a file system's daemon (FUSE) waits for its answer in an
// uninterruptible sleep that not even SIGKILL ends. No timeout on the caller's own thread can
// break such a wait, and a thread stuck in it could never be reclaimed. A worker process can be
// abandoned: the caller stops waiting, kills it (which ends it at once wherever the wait is
// killable) and goes on serving. The helper stays single-threaded, its requests strictly one at
// a time; only the check leaves the process, never the uninstaller's run.
//
// A worker that outlives the deadline is remembered and reaped as soon as it ends. While one of
// an owner's workers is still stuck, that owner's further checks fail at once without a worker,
// and at most yxBOUNDED_ABANDONED_MAX may be stuck in all: a stalling user costs one process,
// not one per message. The worker closes every descriptor but those it is told to keep, so a
// stuck one holds no connection of the caller's open.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace yx {
namespace plat {

inline constexpr std::size_t yxBOUNDED_ABANDONED_MAX = 16;

enum class yxeBoundedResult {
    Passed,   // the check returned true within the deadline
    Failed,   // it returned false, or its worker ended without a verdict
    TimedOut, // no verdict by the deadline: the worker was killed and abandoned
    Refused,  // not run: the owner has a stuck worker, too many are stuck, or no worker could start
};

// Runs check in a forked worker on behalf of owner (a uid, for the bookkeeping above) and waits
// up to deadlineMs. keep: descriptors the check needs besides the ones it opens itself.
yxeBoundedResult yxfRunBounded(uid_t owner, int deadlineMs, std::initializer_list<int> keep,
                               const std::function<bool()>& check);

// Workers abandoned and not yet reaped (after reaping those that have ended).
std::size_t yxfBoundedAbandoned();

// The same bounds for a check that is run again and again: one worker, started at the first
// check, serves one check after another, so a check costs a message each way instead of a fork.
// It is given up (killed and abandoned, as above) only when a check outlives its deadline, and a
// new one is started for the next check; one that ends by itself is replaced the same way.
//
// What a reused worker carries from one check to the next is its memory only: it is forked
// before any check runs, each check gets its request's bytes and descriptors and nothing else,
// and every descriptor but its channel is closed after each check, so nothing a check opened
// (nor a peer's descriptor) is there for the next. Verdicts carry the request's number: a
// worker's answer can only ever count for the check it was asked. The caller's side stays on
// its one thread; at most one check is out at a time.
class yxcBoundedChecker {
public:
    // Runs in the worker: a request's bytes and the descriptors sent with it (closed after).
    using Check = std::function<bool(const std::string& request, const std::vector<int>& fds)>;

    explicit yxcBoundedChecker(Check check);
    // Ends an idle worker (it sees its channel close) and reaps it.
    ~yxcBoundedChecker();

    yxcBoundedChecker(const yxcBoundedChecker&) = delete;
    yxcBoundedChecker& operator=(const yxcBoundedChecker&) = delete;

    // Checks request (at most yxBOUNDED_REQUEST_MAX bytes) with the descriptors fds (at most
    // yxBOUNDED_FDS_MAX) on behalf of owner, waiting up to deadlineMs for the verdict.
    yxeBoundedResult Run(uid_t owner, int deadlineMs, const std::string& request,
                         std::initializer_list<int> fds);

    // The worker's pid, or -1 when none is running.
    pid_t Worker() const { return m_worker; }

private:
    bool Start();
    void Stop(bool abandon, uid_t owner);

    Check m_check;
    pid_t m_worker = -1;
    int m_channel = -1;
    unsigned int m_sequence = 0;
};

inline constexpr std::size_t yxBOUNDED_REQUEST_MAX = 16384;
inline constexpr std::size_t yxBOUNDED_FDS_MAX = 4;

} // namespace plat
} // namespace yx
