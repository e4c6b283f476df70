#include "posix/yxcDirUtilImpl.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yx {
namespace cmn {

namespace {

bool EmptyFolder(int folder);

// The sub-folder is opened without following a link, so one swapped in after the entry was
// read is never entered: only what lies inside the tree is deleted.
bool DeleteSubFolder(int parent, const char* name)
{
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    return EmptyFolder(folder) && ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// Deletes the entries of the open folder and closes it; the first entry that cannot be deleted
// or examined stops the walk. Links are removed, never followed, dangling ones too. A pipe, a
// socket or a device is left in place, so the removal of its folder fails afterwards.
bool EmptyFolder(int folder)
{
    DIR* stream = ::fdopendir(folder);
    if (stream == nullptr) {
        ::close(folder);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Gone already is deleted; anything else may still be there.
                ok = errno == ENOENT;
                continue;
            }
            type = IFTODT(st.st_mode);
        }
        if (type == DT_DIR) {
            ok = DeleteSubFolder(folder, name);
        } else if (type == DT_REG || type == DT_LNK) {
            ok = ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;
        }
    }
    ::closedir(stream);
    return ok;
}

} // namespace

bool yxcDirUtilImpl::Delete(const yxString& folder)
{
    if (!IsExists(folder)) {
        return true;
    }
    // A link to a folder is removed itself, never the contents it leads to. A trailing "/"
    // would make the system resolve the link, so it is looked at without one.
    yxString entry = folder;
    while (entry.size() > 1 && entry.back() == '/') {
        entry.pop_back();
    }
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) {
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        return ::unlink(entry.c_str()) == 0;
    }
    const int handle = ::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0 || !EmptyFolder(handle)) {
        return false;
    }
    return ::remove(folder.c_str()) == 0;
}

} // namespace cmn
} // namespace yx
