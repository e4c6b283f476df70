// Questions and changes on folders by path.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

class yxcStringList;

// "Folder" here is a path that stat(2) (following links) reports as a directory.
class yxcDirUtil {
public:
    yxcDirUtil() = delete;

    static bool IsExists(const yxString& path);
    static bool IsDirectory(const yxString& path);
    // Creates the folder and its missing parents, each with mode 0755 less the umask.
    static bool Create(const yxString& path);

    // Removes the folder with everything in it; links inside are removed, never followed, and a
    // link to a folder is removed itself. True when there is nothing to delete. False when
    // anything is left, such as a pipe or a socket: the entries deleted so far stay deleted.
    static bool Delete(const yxString& folder);
    // Appends the resolved paths of the files matching the filter, and of the sub-folders when
    // asked, breadth-first; the list is not cleared first.
    static void GetFileList(yxcStringList& list, const yxString& folder, const yxString& filter,
                            bool addFolders, bool recursive);
    // A folder that is missing or cannot be read counts as empty.
    static bool IsEmpty(const yxString& folder, bool recursive);
};

} // namespace cmn
} // namespace yx
