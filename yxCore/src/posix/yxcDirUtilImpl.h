// Folder questions and creation behind yxcDirUtil.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>

namespace yx {
namespace cmn {

class yxcStringList;

// A static-only holder for folder operations; the deleted constructor stops it from being made
// into objects.
class yxcDirUtilImpl {
public:
    yxcDirUtilImpl() = delete;

    static bool IsExists(const yxString& path);
    // Gives the same answer as IsExists: true only for an existing folder.
    static bool IsDirectory(const yxString& path);
    static bool Create(const yxString& path, uint16_t mode);
    static bool Delete(const yxString& folder);
    static void GetFileList(yxcStringList& list, const yxString& folder, const yxString& filter,
                            bool addFolders, bool recursive);
    static bool IsEmpty(const yxString& folder, bool recursive);
};

} // namespace cmn
} // namespace yx
