// Opening a file for the digest procedures, shared by the whole-file digests and EHBS.
#pragma once

#include "yxCore/yxcFile.h"
#include "yxCore/yxfCore.h"

#include <cstdint>

namespace yx {
namespace cmn {

// Opens path for a digest: false for an empty path, a file that does not open, anything but a
// regular file (opened without blocking, so a FIFO cannot hold the digest up), or an empty
// file, which the procedures all answer with "". An empty file is closed again here.
inline bool _yxfOpenForDigest(const yxString& path, yxcFile& file)
{
    if (path.empty() || !file.Open(path, yxFILE_OPEN_READ_EXISTING | yxFILE_REGULAR_ONLY)) {
        return false;
    }
    if (file.GetSize() == 0) {
        file.Close();
        return false;
    }
    return true;
}

} // namespace cmn
} // namespace yx
