// The breadth-first walk behind yxcPathScan.
#pragma once

#include "yxCore/yxcPathScan.h"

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
    // False when the scan was stopped.
    bool HandFiles(const yxString& folder, const yxString& filter, yxcPathScan::yxcCallback& callback);
};

} // namespace cmn
} // namespace yx
