/*
 * Marks the scan as not empty and stops it at the first folder or file reported; IsEmpty reads the
 * result after the scan.
 */
#include "general/yxcPathScanCallbackImpl.h"

namespace yx {
namespace cmn {

void yxcIsPathEmptyCallbackImpl::HandleDirectory(const yxString& /*path*/, bool& stop)
{
    m_bEmpty = false;
    stop = true;
}

void yxcIsPathEmptyCallbackImpl::HandleFile(const yxString& /*path*/, bool& stop)
{
    m_bEmpty = false;
    stop = true;
}

bool yxcIsPathEmptyCallbackImpl::IsEmpty() const
{
    return m_bEmpty;
}

} // namespace cmn
} // namespace yx
