/*
 * A mutex whose calls forward to a POSIX impl it owns, plus a scoped locker that locks when
 * created and unlocks when destroyed.
 */
#include "yxCore/yxcMutex.h"

#include "posix/yxcMutexImpl.h"
#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

yxcMutex::yxcMutex() : m_pImpl(new yxcMutexImpl()) {}

yxcMutex::~yxcMutex()
{
    yxfSafeDelete(m_pImpl);
}

int32_t yxcMutex::Lock()
{
    return m_pImpl->Lock();
}

int32_t yxcMutex::TryLock()
{
    return m_pImpl->TryLock();
}

int32_t yxcMutex::Unlock()
{
    return m_pImpl->Unlock();
}

yxcMutexLocker::yxcMutexLocker(yxcMutex& mutex) : m_pMutex(&mutex)
{
    // Lock's return code is ignored; Unlock runs in the destructor whether or not this call
    // succeeded.
    m_pMutex->Lock();
}

yxcMutexLocker::~yxcMutexLocker()
{
    m_pMutex->Unlock();
}

} // namespace cmn
} // namespace yx
