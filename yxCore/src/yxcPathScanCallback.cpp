/*
 * A scan callback that forwards each directory and file to an impl. The impl is built with the
 * folder flag, the stop-at-first-file flag and the caller's list.
 */
#include "yxCore/yxcPathScan.h"

#include "general/yxcPathScanCallbackImpl.h"

namespace yx {
namespace cmn {

// The list is passed by reference to the impl, so it must outlive this callback.
yxcPathScanCallback::yxcPathScanCallback(bool addFolders, bool stopAtFirstFile, yxcStringList& list)
    : m_pImpl(new yxcPathScanCallbackImpl(addFolders, stopAtFirstFile, list))
{
}

yxcPathScanCallback::~yxcPathScanCallback()
{
    yxfSafeDelete(m_pImpl);
}

void yxcPathScanCallback::HandleDirectory(const yxString& path, bool& stop)
{
    m_pImpl->HandleDirectory(path, stop);
}

void yxcPathScanCallback::HandleFile(const yxString& path, bool& stop)
{
    m_pImpl->HandleFile(path, stop);
}

} // namespace cmn
} // namespace yx
