/*
 * Answers file-level questions and changes on POSIX: whether a path names a regular file,
 * deleting, moving, hiding by a leading dot and setting permission bits. Every public method first
 * rejects a path that _yxfIsSystemText refuses, returning false before any system call. Delete and
 * Move build on IsExists, and Move (like Copy) calls MakeFolderOf so the destination's folder
 * exists before rename runs.
 */
#include "general/yxcFileUtilImpl.h"

#include "general/yxfPathGuard.h"
#include "yxCore/yxcDirUtil.h"
#include "yxCore/yxcPathUtil.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace yx {
namespace cmn {

// True only for a regular file; stat follows links, so a link to a regular file counts, while a
// folder or a missing path gives false.
bool yxcFileUtilImpl::IsExists(const yxString& path)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool yxcFileUtilImpl::Delete(const yxString& path)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    // A missing path, or one that names no regular file such as a folder, returns true without
    // calling unlink.
    if (!IsExists(path)) {
        return true;
    }
    return ::unlink(path.c_str()) == 0;
}

// False when GetDirectoryName gives an empty folder part; an existing folder is accepted as is,
// otherwise yxcDirUtil::Create must succeed.
bool yxcFileUtilImpl::MakeFolderOf(const yxString& path)
{
    const yxString folder = yxcPathUtil::GetDirectoryName(path);
    if (folder.empty()) {
        return false;
    }
    return yxcDirUtil::IsExists(folder) || yxcDirUtil::Create(folder);
}

bool yxcFileUtilImpl::Move(const yxString& source, const yxString& destination, bool overwrite)
{
    if (!_yxfIsSystemText(source) || !_yxfIsSystemText(destination)) {
        return false;
    }
    // The overwrite check comes first, so an existing destination refuses the move even when the
    // source is missing.
    if (!overwrite && IsExists(destination)) {
        return false;
    }
    if (!IsExists(source) || !MakeFolderOf(destination)) {
        return false;
    }
    // rename replaces an existing destination in one step, and fails when source and destination
    // lie on different file systems.
    return ::rename(source.c_str(), destination.c_str()) == 0;
}

bool yxcFileUtilImpl::SetHidden(const yxString& path, bool hidden)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    yxString resolved;
    if (!yxcPathUtil::GetAbsolutePathName(path, resolved)) {
        return false;
    }
    const yxString folder = yxcPathUtil::GetDirectoryName(resolved);
    const yxString name = yxcPathUtil::GetFileName(resolved, true);
    // A name counts as hidden when its first character is a dot.
    const bool isHidden = !name.empty() && name[0] == '.';
    if (isHidden == hidden) {
        return true;
    }
    // With folder "/a/" and name "b.txt", hiding gives "/a/.b.txt", and unhiding ".b.txt" gives
    // "/a/b.txt"; the folder part is joined as returned, with no separator added, and the original
    // path, not the resolved one, is renamed.
    const yxString renamed = hidden ? folder + "." + name : folder + name.substr(1);
    return ::rename(path.c_str(), renamed.c_str()) == 0;
}

bool yxcFileUtilImpl::SetReadOnly(const yxString& path, bool readOnly, yxeUsrFlag who)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    const bool group = (who & yxUSR_GROUP) != 0;
    const bool other = (who & yxUSR_OTHER) != 0;
    mode_t mode = 0;
    if (readOnly) {
        // The owner always keeps read; for example, group set and other clear gives S_IRUSR |
        // S_IRGRP, that is 0440.
        mode = S_IRUSR | (group ? S_IRGRP : 0) | (other ? S_IROTH : 0);
    } else {
        // Others may read a writable file but never write it: a file anyone can change is
        // not something this library hands out.
        mode = S_IRUSR | S_IWUSR | (group ? (S_IRGRP | S_IWGRP) : 0) | (other ? S_IROTH : 0);
    }
    // chmod sets the whole mode, so execute, set-user, set-group and sticky bits are cleared
    // whatever they were before.
    return ::chmod(path.c_str(), mode) == 0;
}

} // namespace cmn
} // namespace yx
