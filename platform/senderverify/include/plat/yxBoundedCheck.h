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

} // namespace plat
} // namespace yx
