// Questions and changes on folders by path.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

// "Folder" here is a path that stat(2) (following links) reports as a directory.
class yxcDirUtil {
public:
    yxcDirUtil() = delete;

    static bool IsExists(const yxString& path);
    static bool IsDirectory(const yxString& path);
    // Creates the folder and its missing parents, each with mode 0755 less the umask.
    static bool Create(const yxString& path);
};

} // namespace cmn
} // namespace yx
