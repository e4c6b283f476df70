// The module file between its signature check and its load: opened once, checked through that
// descriptor, and loaded by its installed path only while that path still names the same file.
//
// The module is loaded by its path, not from a copy, so that it finds what lies beside it
// ($ORIGIN, its own path). The argument is the one the helper makes for the uninstaller: the
// path and the file have trusted owners and are not writable by group or others, so only a
// trusted user can rename in the path or write the file; the read lease taken at opening shows
// that nobody has the file open for writing, and it is still held after the load, so nobody
// opened it for writing in between. Where the lease cannot be had because this process does not
// own the file (an ordinary user reading a root-owned product), nobody but the file's trusted
// owner can write it anyway, and the same device and inode before and after the load still
// show that the path was not changed.
#pragma once

#include <sys/stat.h>

#include <string>

namespace yx {
namespace plat {
class yxcTrustedOwners;
}
} // namespace yx

class yxcZqModuleFile {
public:
    yxcZqModuleFile() = default;
    ~yxcZqModuleFile();
    yxcZqModuleFile(const yxcZqModuleFile&) = delete;
    yxcZqModuleFile& operator=(const yxcZqModuleFile&) = delete;

    // Opens path and takes the read lease. False when path does not pass trust, is not a
    // regular file with a trusted owner and without group or other write permission, or is
    // open for writing somewhere.
    bool Open(const std::string& path, const yx::plat::yxcTrustedOwners& trust);
    // The descriptor to check the signature through; -1 before a successful Open.
    int Fd() const { return m_fd; }

    // Loads the file by its path (dlopen, RTLD_LAZY | RTLD_LOCAL) once more checked to name the
    // opened file, and checks that it still does afterwards. On failure, fileRefused tells
    // whether the loader refused the file itself (true) or the load failed for a reason of this
    // process or a change of the path (false): only the first says the file is broken.
    void* Load(bool& fileRefused) const;

private:
    bool StillNamed() const;

    std::string m_path;
    const yx::plat::yxcTrustedOwners* m_trust = nullptr;
    int m_fd = -1;
    bool m_leased = false;
    struct stat m_st {};
};
