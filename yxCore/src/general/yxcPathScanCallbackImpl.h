// The two ready-made scan callbacks' state.
#pragma once

#include "yxCore/yxcPathScan.h"

namespace yx {
namespace cmn {

// Adds every file path, and with addFolders every folder path, to the list; with stopAtFirstFile
// the scan ends once one file has been added.
class yxcPathScanCallbackImpl : public yxcPathScan::yxcCallback {
public:
    yxcPathScanCallbackImpl(bool addFolders, bool stopAtFirstFile, yxcStringList& list);

    yxcPathScanCallbackImpl(const yxcPathScanCallbackImpl&) = delete;
    yxcPathScanCallbackImpl& operator=(const yxcPathScanCallbackImpl&) = delete;

    void HandleDirectory(const yxString& path, bool& stop) override;
    void HandleFile(const yxString& path, bool& stop) override;

private:
    bool m_bAddFolders;
    bool m_bStopAtFirstFile;
    // Referenced, not owned: the list must outlive this callback.
    yxcStringList& m_list;
};

// Answers whether a scan reports nothing: any first entry of either kind turns it not empty and
// ends the scan.
class yxcIsPathEmptyCallbackImpl : public yxcPathScan::yxcCallback {
public:
    yxcIsPathEmptyCallbackImpl() = default;

    void HandleDirectory(const yxString& path, bool& stop) override;
    void HandleFile(const yxString& path, bool& stop) override;
    bool IsEmpty() const;

private:
    // Never set back to true, so one instance answers for one scan only.
    bool m_bEmpty = true;
};

} // namespace cmn
} // namespace yx
