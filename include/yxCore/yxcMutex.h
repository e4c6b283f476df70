// The library's lock: a recursive mutex and its scoped locker.
#pragma once

#include <cstdint>

namespace yx {
namespace cmn {

class yxcMutexImpl;

// Recursive: the holder may lock again and must unlock as often as it locked.
// Lock, TryLock and Unlock give 0 on success, 1 on failure, and TryLock gives 3 when another
// thread holds the mutex.
class yxcMutex {
public:
    yxcMutex();
    virtual ~yxcMutex();

    yxcMutex(const yxcMutex&) = delete;
    yxcMutex& operator=(const yxcMutex&) = delete;

    int32_t Lock();
    int32_t TryLock();
    int32_t Unlock();

private:
    yxcMutexImpl* m_pImpl;
};

// Holds the mutex for the lifetime of the locker; a failed lock is not reported.
class yxcMutexLocker {
public:
    explicit yxcMutexLocker(yxcMutex& mutex);
    ~yxcMutexLocker();

    yxcMutexLocker(const yxcMutexLocker&) = delete;
    yxcMutexLocker& operator=(const yxcMutexLocker&) = delete;

private:
    yxcMutex* m_pMutex;
};

} // namespace cmn
} // namespace yx
