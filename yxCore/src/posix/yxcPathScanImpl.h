// The breadth-first walk behind yxcPathScan.
#pragma once

#include "yxCore/yxcPathScan.h"

#include <deque>
#include <unordered_set>

namespace yx {
namespace cmn {

class yxcPathScanImpl {
public:
    yxcPathScanImpl() = default;
    virtual ~yxcPathScanImpl() = default;

    yxcPathScanImpl(const yxcPathScanImpl&) = delete;
    yxcPathScanImpl& operator=(const yxcPathScanImpl&) = delete;

    void Scan(const yxString& folder, const yxString& filter, yxcPathScan::yxcCallback& callback,
              bool recursive);

private:
    // One folder: its files, then its sub-folders; the new folders go to the queue. False when
    // the callback stopped the scan.
    bool SearchFolder(const yxString& path, bool known, const yxString& filter,
                      yxcPathScan::yxcCallback& callback, bool recursive, std::deque<yxString>& queue,
                      std::unordered_set<yxString>& seen);
};

} // namespace cmn
} // namespace yx
