/*
 * A path-scan callback for emptiness checks. Its directory and file handlers pass each path and
 * the stop flag to an impl it owns, and IsEmpty reads back whatever that impl recorded.
 */
#include "yxCore/yxcPathScan.h"

#include "general/yxcPathScanCallbackImpl.h"

namespace yx {
namespace cmn {

yxcIsPathEmptyCallback::yxcIsPathEmptyCallback() : m_pImpl(new yxcIsPathEmptyCallbackImpl()) {}

yxcIsPathEmptyCallback::~yxcIsPathEmptyCallback()
{
    yxfSafeDelete(m_pImpl);
}

void yxcIsPathEmptyCallback::HandleDirectory(const yxString& path, bool& stop)
{
    // stop is passed by reference, so the impl can ask the scan to end early.
    m_pImpl->HandleDirectory(path, stop);
}

void yxcIsPathEmptyCallback::HandleFile(const yxString& path, bool& stop)
{
    m_pImpl->HandleFile(path, stop);
}

bool yxcIsPathEmptyCallback::IsEmpty() const
{
    return m_pImpl->IsEmpty();
}

} // namespace cmn
} // namespace yx
