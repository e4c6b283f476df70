/*
 * Collects scanned paths into a list owned by the caller: files every time, folders only when
 * asked, and the scan stops after the first file when so configured.
 */
#include "general/yxcPathScanCallbackImpl.h"

#include "yxCore/yxcStringList.h"

namespace yx {
namespace cmn {

yxcPathScanCallbackImpl::yxcPathScanCallbackImpl(bool addFolders, bool stopAtFirstFile, yxcStringList& list)
    : m_bAddFolders(addFolders), m_bStopAtFirstFile(stopAtFirstFile), m_list(list)
{
}

// stop is never set here, so folders never end the scan.
void yxcPathScanCallbackImpl::HandleDirectory(const yxString& path, bool& /*stop*/)
{
    if (m_bAddFolders) {
        m_list.Add(path);
    }
}

void yxcPathScanCallbackImpl::HandleFile(const yxString& path, bool& stop)
{
    m_list.Add(path);
    if (m_bStopAtFirstFile) {
        stop = true;
    }
}

} // namespace cmn
} // namespace yx
