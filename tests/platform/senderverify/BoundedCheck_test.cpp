// A check run in a worker under a deadline: its verdict when it gives one in time, and when it
// does not, the caller's thread free again at the deadline. (A worker that not even SIGKILL
// ends, stuck in a FUSE read, is in the helper's stall tests.)
#include "plat/yxBoundedCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
