/*
 * Wraps one recursive pthread mutex and turns pthread results into 0 for success, 1 for failure
 * and 3 for a lock held elsewhere. The constructor sets m_bReady only when the attribute and the
 * mutex both initialise; every other method checks it first and reports failure without touching
 * the mutex. Because the mutex is recursive, each successful Lock or TryLock must be matched by
 * one Unlock.
 */
#include "posix/yxcMutexImpl.h"

#include <cerrno>

namespace yx {
namespace cmn {

namespace {
constexpr int32_t kMutexOk = 0;
constexpr int32_t kMutexFailed = 1;
constexpr int32_t kMutexBusy = 3;
} // namespace

yxcMutexImpl::yxcMutexImpl() : m_mutex(), m_bReady(false)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) {
        return;
    }
    // The recursive type lets the owning thread lock again without deadlocking itself; it must
    // unlock as many times as it locked.
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0) {
        m_bReady = pthread_mutex_init(&m_mutex, &attr) == 0;
    }
    // The attribute is destroyed on both paths; an initialised mutex no longer needs it.
    pthread_mutexattr_destroy(&attr);
}

yxcMutexImpl::~yxcMutexImpl()
{
    if (m_bReady) {
        pthread_mutex_destroy(&m_mutex);
    }
}

int32_t yxcMutexImpl::Lock()
{
    if (!m_bReady) {
        return kMutexFailed;
    }
    return pthread_mutex_lock(&m_mutex) == 0 ? kMutexOk : kMutexFailed;
}

int32_t yxcMutexImpl::TryLock()
{
    if (!m_bReady) {
        return kMutexFailed;
    }
    const int rc = pthread_mutex_trylock(&m_mutex);
    if (rc == 0) {
        return kMutexOk;
    }
    // EBUSY means another thread holds the mutex; any other error code is reported as failure.
    return rc == EBUSY ? kMutexBusy : kMutexFailed;
}

int32_t yxcMutexImpl::Unlock()
{
    if (!m_bReady) {
        return kMutexFailed;
    }
    return pthread_mutex_unlock(&m_mutex) == 0 ? kMutexOk : kMutexFailed;
}

} // namespace cmn
} // namespace yx
