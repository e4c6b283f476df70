// Breadth-first walk of a folder tree that hands every file and sub-folder to a callback.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

class yxcStringList;
class yxcPathScanImpl;
class yxcPathScanCallbackImpl;
class yxcIsPathEmptyCallbackImpl;

class yxcPathScan {
public:
    // Receives the resolved path of each entry (no trailing "/"). Setting stop ends the scan.
    class yxcCallback {
    public:
        virtual ~yxcCallback() = default;
        // Not called by the scanner.
        virtual void EnterDirectory(const yxString& path);
        virtual void LeaveDirectory(const yxString& path);
        virtual void HandleDirectory(const yxString& path, bool& stop) = 0;
        virtual void HandleFile(const yxString& path, bool& stop) = 0;
    };

    yxcPathScan();
    ~yxcPathScan();

    yxcPathScan(const yxcPathScan&) = delete;
    yxcPathScan& operator=(const yxcPathScan&) = delete;

    // Each folder hands over its files (those matching the filter), then its sub-folders;
    // sub-folders are searched in the order they were found. A filter ending in a dot and three
    // characters passes only files whose path ends in a dot and three characters. A folder
    // reached again through a link is handed over but not searched again. A folder that cannot
    // be searched is skipped.
    void Scan(const yxString& folder, yxcCallback& callback, bool recursive);
    void Scan(const yxString& folder, const yxString& filter, yxcCallback& callback, bool recursive);

private:
    yxcPathScanImpl* m_pImpl;
};

// Appends the paths to the caller's list (not cleared first): files always, folders when asked.
class yxcPathScanCallback : public yxcPathScan::yxcCallback {
public:
    yxcPathScanCallback(bool addFolders, bool stopAtFirstFile, yxcStringList& list);
    ~yxcPathScanCallback() override;

    yxcPathScanCallback(const yxcPathScanCallback&) = delete;
    yxcPathScanCallback& operator=(const yxcPathScanCallback&) = delete;

    void HandleDirectory(const yxString& path, bool& stop) override;
    void HandleFile(const yxString& path, bool& stop) override;

private:
    yxcPathScanCallbackImpl* m_pImpl;
};

// Stops at the first entry of any kind; IsEmpty tells whether none came.
class yxcIsPathEmptyCallback : public yxcPathScan::yxcCallback {
public:
    yxcIsPathEmptyCallback();
    ~yxcIsPathEmptyCallback() override;

    yxcIsPathEmptyCallback(const yxcIsPathEmptyCallback&) = delete;
    yxcIsPathEmptyCallback& operator=(const yxcIsPathEmptyCallback&) = delete;

    void HandleDirectory(const yxString& path, bool& stop) override;
    void HandleFile(const yxString& path, bool& stop) override;
    bool IsEmpty() const;

private:
    yxcIsPathEmptyCallbackImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
