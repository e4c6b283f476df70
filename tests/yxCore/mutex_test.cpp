/*
 * Checks that yxcMutex is recursive and tied to the thread that holds it. Each Lock or TryLock by
 * the holder needs its own Unlock. Other threads get kBusy from TryLock until the count reaches
 * zero, and Unlock by a thread that does not hold the mutex returns kFailed. TryFromOtherThread
 * probes from a fresh thread and releases any lock it wins, so a probe never changes the state it
 * checks. yxcMutexLocker must hold the mutex for exactly its scope, nested or not.
 */
#include "yxCore/yxcMutex.h"

#include <gtest/gtest.h>

#include <thread>

using yx::cmn::yxcMutex;
using yx::cmn::yxcMutexLocker;

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;
constexpr int32_t kBusy = 3;

// TryLock from a thread of its own; a successful try is undone at once.
int32_t TryFromOtherThread(yxcMutex& mutex)
{
    // Starts at -1, a value none of the result constants take, so a probe that never wrote shows
    // up as a mismatch.
    int32_t result = -1;
    std::thread other([&] {
        result = mutex.TryLock();
        if (result == kOk) {
            mutex.Unlock();
        }
    });
    // Joining before the return makes the thread's write to result visible, and any unlock it made
    // is done before the caller looks again.
    other.join();
    return result;
}

} // namespace

TEST(Mutex, NestedLockNeedsAsManyUnlocks)
{
    yxcMutex mutex;
    ASSERT_EQ(mutex.Lock(), kOk);
    ASSERT_EQ(mutex.Lock(), kOk);
    EXPECT_EQ(TryFromOtherThread(mutex), kBusy);
    EXPECT_EQ(mutex.Unlock(), kOk);
    EXPECT_EQ(TryFromOtherThread(mutex), kBusy) << "one unlock must not free a twice-locked mutex";
    EXPECT_EQ(mutex.Unlock(), kOk);
    EXPECT_EQ(TryFromOtherThread(mutex), kOk);
}

TEST(Mutex, TryLockByTheHolderNests)
{
    yxcMutex mutex;
    ASSERT_EQ(mutex.TryLock(), kOk);
    EXPECT_EQ(mutex.TryLock(), kOk);
    EXPECT_EQ(mutex.Unlock(), kOk);
    EXPECT_EQ(mutex.Unlock(), kOk);
    EXPECT_EQ(TryFromOtherThread(mutex), kOk);
}

TEST(Mutex, UnlockWithoutHoldingFails)
{
    yxcMutex mutex;
    EXPECT_EQ(mutex.Unlock(), kFailed);

    ASSERT_EQ(mutex.Lock(), kOk);
    int32_t foreignUnlock = -1;
    std::thread other([&] { foreignUnlock = mutex.Unlock(); });
    other.join();
    EXPECT_EQ(foreignUnlock, kFailed) << "only the holder may unlock";
    EXPECT_EQ(mutex.Unlock(), kOk);
}

TEST(Mutex, LockerHoldsForItsScope)
{
    yxcMutex mutex;
    {
        yxcMutexLocker outer(mutex);
        {
            yxcMutexLocker inner(mutex);
            EXPECT_EQ(TryFromOtherThread(mutex), kBusy);
        }
        EXPECT_EQ(TryFromOtherThread(mutex), kBusy);
    }
    EXPECT_EQ(TryFromOtherThread(mutex), kOk);
}

TEST(Mutex, WaitingLockGetsTheMutexAfterRelease)
{
    yxcMutex mutex;
    ASSERT_EQ(mutex.Lock(), kOk);
    int32_t waited = -1;
    std::thread other([&] {
        waited = mutex.Lock();
        mutex.Unlock();
    });
    // The other thread may reach its Lock before or after this Unlock; either way its Lock must
    // end with kOk once the mutex is free.
    ASSERT_EQ(mutex.Unlock(), kOk);
    other.join();
    EXPECT_EQ(waited, kOk);
    // The other thread unlocked before the join, so the mutex is free and no longer counts that
    // thread as holder.
    EXPECT_EQ(mutex.TryLock(), kOk);
    EXPECT_EQ(mutex.Unlock(), kOk);
}
