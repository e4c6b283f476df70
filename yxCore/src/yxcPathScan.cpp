/*
 * Directory scanning that forwards to a POSIX impl and reports entries through a yxcCallback
 * supplied by the caller.
 */
#include "yxCore/yxcPathScan.h"

#include "posix/yxcPathScanImpl.h"

namespace yx {
namespace cmn {

// Both hooks do nothing by default, so a callback needs to override only the ones it uses.
void yxcPathScan::yxcCallback::EnterDirectory(const yxString& /*path*/) {}

void yxcPathScan::yxcCallback::LeaveDirectory(const yxString& /*path*/) {}

yxcPathScan::yxcPathScan() : m_pImpl(new yxcPathScanImpl()) {}

yxcPathScan::~yxcPathScan()
{
    yxfSafeDelete(m_pImpl);
}

void yxcPathScan::Scan(const yxString& folder, yxcCallback& callback, bool recursive)
{
    // Without a filter the scan passes "*" to the impl.
    m_pImpl->Scan(folder, "*", callback, recursive);
}

void yxcPathScan::Scan(const yxString& folder, const yxString& filter, yxcCallback& callback, bool recursive)
{
    m_pImpl->Scan(folder, filter, callback, recursive);
}

} // namespace cmn
} // namespace yx
