/*
 * Lists the entries of a folder, or tests whether it is empty, by running a yxcPathScan with a
 * callback that collects or judges each entry the scan visits.
 */
#include "posix/yxcDirUtilImpl.h"

#include "yxCore/yxcPathScan.h"

namespace yx {
namespace cmn {

void yxcDirUtilImpl::GetFileList(yxcStringList& list, const yxString& folder, const yxString& filter,
                                 bool addFolders, bool recursive)
{
    yxcPathScanCallback callback(addFolders, false, list);
    yxcPathScan scan;
    scan.Scan(folder, filter, callback, recursive);
}

bool yxcDirUtilImpl::IsEmpty(const yxString& folder, bool recursive)
{
    yxcIsPathEmptyCallback callback;
    yxcPathScan scan;
    scan.Scan(folder, callback, recursive);
    // The answer is read from the callback only after Scan has returned.
    return callback.IsEmpty();
}

} // namespace cmn
} // namespace yx
