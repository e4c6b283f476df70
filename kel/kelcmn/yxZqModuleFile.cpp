#include "yxZqModuleFile.h"

#include "plat/yxcTrustedOwners.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A lease break is announced with a signal; this one is ignored by default, so a writer knocking
// cannot end the process.
constexpr int kLeaseSignal = SIGURG;

// At most this many names are tried for one load.
constexpr int kMaxImageNames = 8;

bool Trusted(const yx::plat::yxcTrustedOwners& trust, const struct stat& st)
{
    return S_ISREG(st.st_mode) && trust.IsTrustedOwner(st.st_uid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The same file spelt with one more "./" before its base name: the loader takes a name it already
// knows for the object it loaded under it, whatever file that name names now.
std::string Respelt(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "./" + name
                                      : name.substr(0, slash + 1) + "./" + name.substr(slash + 1);
}

// Whether a load failed for want of this process's resources rather than for the file.
bool IsResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EAGAIN || error == EINTR;
}

} // namespace

yxcZqModuleFile::~yxcZqModuleFile()
{
    if (m_fd >= 0) {
        close(m_fd); // and with it the lease
    }
}

bool yxcZqModuleFile::Open(const std::string& path, const yx::plat::yxcTrustedOwners& trust)
{
    if (m_fd >= 0 || path.empty() || !trust.IsTrustedPath(path)) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !Trusted(trust, st) || fcntl(fd, F_SETSIG, kLeaseSignal) != 0) {
        close(fd);
        return false;
    }
    bool leased = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    // Without the lease only a file this process does not own is taken: its trusted owner alone
    // can write it. Any other refusal (a writer has it open) refuses the file for now.
    if (!leased && !(errno == EACCES && st.st_uid != geteuid())) {
        close(fd);
        return false;
    }
    m_path = path;
    m_trust = &trust;
    m_fd = fd;
    m_leased = leased;
    m_st = st;
    return true;
}

bool yxcZqModuleFile::StillNamed() const
{
    struct stat now {};
    return m_fd >= 0 && (!m_leased || fcntl(m_fd, F_GETLEASE) == F_RDLCK) && m_trust->IsTrustedPath(m_path) &&
           stat(m_path.c_str(), &now) == 0 && now.st_dev == m_st.st_dev && now.st_ino == m_st.st_ino &&
           Trusted(*m_trust, now);
}

void* yxcZqModuleFile::Load(bool& fileRefused) const
{
    fileRefused = false;
    if (m_fd < 0) {
        return nullptr;
    }
    // A resident object that the loader would match by name alone may be an older file once
    // installed at this path: such a name is passed over. One matched as this very file (same
    // device and inode, under another name) is this file and may be reused.
    std::string name = m_path;
    bool usable = false;
    for (int attempt = 0; attempt < kMaxImageNames && !usable; ++attempt) {
        void* resident = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (resident == nullptr) {
            usable = true;
            break;
        }
        struct link_map* map = nullptr;
        const bool byName = dlinfo(resident, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
                            map->l_name == nullptr || name == map->l_name;
        dlclose(resident);
        if (!byName) {
            usable = true;
            break;
        }
        name = Respelt(name);
    }
    if (!usable || !StillNamed()) {
        return nullptr;
    }
    errno = 0;
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const int error = errno;
    if (!StillNamed()) {
        if (handle != nullptr) {
            dlclose(handle);
        }
        return nullptr;
    }
    fileRefused = handle == nullptr && !IsResourceShortage(error);
    return handle;
}
