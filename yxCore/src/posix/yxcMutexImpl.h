// Recursive POSIX mutex behind yxcMutex.
#pragma once

#include <cstdint>
#include <pthread.h>

namespace yx {
namespace cmn {

class yxcMutexImpl {
public:
    yxcMutexImpl();
    virtual ~yxcMutexImpl();

    yxcMutexImpl(const yxcMutexImpl&) = delete;
    yxcMutexImpl& operator=(const yxcMutexImpl&) = delete;

    int32_t Lock();
    int32_t TryLock();
    int32_t Unlock();

private:
    pthread_mutex_t m_mutex;
    // A mutex whose initialisation failed must never be locked or destroyed.
    bool m_bReady;
};

} // namespace cmn
} // namespace yx
