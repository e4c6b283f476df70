// A check run in a worker under a deadline: its verdict when it gives one in time, and when it
// does not, the caller's thread free again at the deadline. (A worker that not even SIGKILL
// ends, stuck in a FUSE read, is in the helper's stall tests.)
#include "plat/yxBoundedCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace yx::plat;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uid_t kOwner = 54321;

long ElapsedMs(Clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

} // namespace

TEST(BoundedCheck, VerdictGivenInTimeIsReturned)
{
    EXPECT_EQ(yxfRunBounded(kOwner, 5000, {}, [] { return true; }), yxeBoundedResult::Passed);
    EXPECT_EQ(yxfRunBounded(kOwner, 5000, {}, [] { return false; }), yxeBoundedResult::Failed);
    // A worker that dies without a verdict is a failure, never a pass.
    EXPECT_EQ(yxfRunBounded(kOwner, 5000, {},
                            [] {
                                raise(SIGKILL);
                                return true;
                            }),
              yxeBoundedResult::Failed);
    EXPECT_EQ(yxfBoundedAbandoned(), 0u);
}

// The check runs in another process: it sees the descriptors it is told to keep and no other.
TEST(BoundedCheck, WorkerKeepsOnlyTheDescriptorsItIsGiven)
{
    const int kept = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    ASSERT_GE(other, 0);
    EXPECT_EQ(yxfRunBounded(kOwner, 5000, {kept},
                            [kept, other] { return fcntl(kept, F_GETFD) >= 0 && fcntl(other, F_GETFD) < 0; }),
              yxeBoundedResult::Passed);
    close(kept);
    close(other);
}

TEST(BoundedCheck, StalledCheckIsAbandonedAtTheDeadline)
{
    const auto start = Clock::now();
    EXPECT_EQ(yxfRunBounded(kOwner, 300, {},
                            [] {
                                for (;;) {
                                    pause();
                                }
                                return true;
                            }),
              yxeBoundedResult::TimedOut);
    const long took = ElapsedMs(start);
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 20000); // returned at all: the worker is still paused
    // Killed, that worker ends; once it has been reaped, its owner is checked again.
    for (int i = 0; i < 500 && yxfBoundedAbandoned() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(yxfBoundedAbandoned(), 0u);
    EXPECT_EQ(yxfRunBounded(kOwner, 5000, {}, [] { return true; }), yxeBoundedResult::Passed);
}

namespace {

// A reused worker's check, chosen by the request's text.
bool ReusedCheck(const std::string& request, const std::vector<int>& fds)
{
    if (request == "pass") {
        return true;
    }
    if (request == "die") {
        raise(SIGKILL);
    }
    if (request == "stall") {
        for (;;) {
            pause();
        }
    }
    if (request == "leave-open") { // opens a descriptor and keeps it
        return open("/dev/null", O_RDONLY) >= 0;
    }
    if (request == "count") { // passes when the worker holds nothing but its channel
        int open = 0;
        for (int fd = 3; fd < 256; ++fd) {
            open += fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
        }
        return open == 1 + static_cast<int>(fds.size());
    }
    if (request == "same-file") { // the one descriptor sent is the caller's file
        struct stat a {};
        return fds.size() == 1 && fstat(fds[0], &a) == 0 && S_ISCHR(a.st_mode);
    }
    return false;
}

} // namespace

// One worker serves check after check; its verdicts are those of each check.
TEST(BoundedChecker, OneWorkerServesEveryCheck)
{
    yxcBoundedChecker checker(ReusedCheck);
    EXPECT_EQ(checker.Run(kOwner, 5000, "pass", {}), yxeBoundedResult::Passed);
    const pid_t worker = checker.Worker();
    ASSERT_GT(worker, 0);
    EXPECT_EQ(checker.Run(kOwner, 5000, "fail", {}), yxeBoundedResult::Failed);
    EXPECT_EQ(checker.Run(kOwner + 1, 5000, "pass", {}), yxeBoundedResult::Passed);
    EXPECT_EQ(checker.Worker(), worker);
    // Too big a request is not sent.
    EXPECT_EQ(checker.Run(kOwner, 5000, std::string(yxBOUNDED_REQUEST_MAX + 1, 'x'), {}),
              yxeBoundedResult::Failed);
    EXPECT_EQ(checker.Worker(), worker);
}

// Nothing one check opened, and no descriptor sent with it, is there for the next; the caller's
// own descriptors never were.
TEST(BoundedChecker, NoDescriptorOutlivesItsCheck)
{
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    yxcBoundedChecker checker(ReusedCheck);
    EXPECT_EQ(checker.Run(kOwner, 5000, "count", {}), yxeBoundedResult::Passed);
    EXPECT_EQ(checker.Run(kOwner, 5000, "same-file", {other}), yxeBoundedResult::Passed);
    EXPECT_EQ(checker.Run(kOwner, 5000, "leave-open", {other}), yxeBoundedResult::Passed);
    EXPECT_EQ(checker.Run(kOwner, 5000, "count", {}), yxeBoundedResult::Passed);
    EXPECT_EQ(checker.Run(kOwner, 5000, "count", {other, other}), yxeBoundedResult::Passed);
    close(other);
}

// A worker that dies gives no pass, and the next check gets a new one; a worker that stalls is
// abandoned at the deadline, its owner refused until it is gone, anyone else checked by a new one.
TEST(BoundedChecker, DeadOrStalledWorkerIsReplaced)
{
    yxcBoundedChecker checker(ReusedCheck);
    EXPECT_EQ(checker.Run(kOwner, 5000, "die", {}), yxeBoundedResult::Failed);
    EXPECT_EQ(checker.Worker(), -1);
    EXPECT_EQ(checker.Run(kOwner, 5000, "pass", {}), yxeBoundedResult::Passed);

    const pid_t first = checker.Worker();
    const auto start = Clock::now();
    EXPECT_EQ(checker.Run(kOwner, 300, "stall", {}), yxeBoundedResult::TimedOut);
    EXPECT_GE(ElapsedMs(start), 300);
    EXPECT_EQ(checker.Worker(), -1);
    // Killed while paused, it ends; once reaped, its owner is checked again (one that SIGKILL
    // cannot end is in the helper's stall tests).
    for (int i = 0; i < 500 && yxfBoundedAbandoned() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(yxfBoundedAbandoned(), 0u);
    EXPECT_EQ(checker.Run(kOwner, 5000, "pass", {}), yxeBoundedResult::Passed);
    EXPECT_NE(checker.Worker(), first);
}
