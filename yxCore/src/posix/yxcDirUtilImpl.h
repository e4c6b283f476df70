// Folder questions and creation behind yxcDirUtil.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>

namespace yx {
namespace cmn {

class yxcDirUtilImpl {
public:
    yxcDirUtilImpl() = delete;

    static bool IsExists(const yxString& path);
    static bool IsDirectory(const yxString& path);
    static bool Create(const yxString& path, uint16_t mode);
};

} // namespace cmn
} // namespace yx
