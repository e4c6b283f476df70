#include "yxSvcInternal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace yx {
namespace plat {

namespace {

// Clients run as the logged-in user and must be able to connect; see the header.
constexpr mode_t kSocketMode = 0666;

enum class Activation { None, Taken, Unusable };

bool MakeNonBlockingCloexec(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// The socket systemd passed, if any. Passing something unusable is a broken unit, never a
// reason to bind a second socket of our own.
Activation TakeActivatedSocket(int& out)
{
    const int n = sd_listen_fds(1); // also clears LISTEN_* so that no child sees them
    if (n == 0) {
        return Activation::None;
    }
    if (n < 0) {
        return Activation::Unusable;
    }
    for (int extra = SD_LISTEN_FDS_START + 1; extra < SD_LISTEN_FDS_START + n; ++extra) {
        close(extra);
    }
    const int fd = SD_LISTEN_FDS_START;
    if (sd_is_socket_unix(fd, SOCK_SEQPACKET, 1, nullptr, 0) <= 0 || !MakeNonBlockingCloexec(fd)) {
        close(fd);
        return Activation::Unusable;
    }
    out = fd;
    return Activation::Taken;
}

// Removes what sits at path only when it is a socket nobody listens on.
bool RemoveStaleSocket(const sockaddr_un& addr, const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return false;
    }
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) {
        return false;
    }
    const int rc = connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    const int err = errno;
    close(probe);
    // Only a refused connection proves nobody is there; a full backlog or a socket of another
    // type is somebody's live service.
    if (rc == 0 || err != ECONNREFUSED) {
        return false;
    }
    return unlink(path.c_str()) == 0;
}

int BindAndListen(const std::string& serviceName, const std::string& runDir)
{
    sockaddr_un addr{};
    std::string path;
    if (!yxfSvcSocketAddress(serviceName, runDir, addr, path)) {
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    const auto* sa = reinterpret_cast<const sockaddr*>(&addr);
    bool bound = bind(fd, sa, sizeof(addr)) == 0;
    if (!bound && errno == EADDRINUSE && RemoveStaleSocket(addr, path)) {
        bound = bind(fd, sa, sizeof(addr)) == 0;
    }
    if (!bound) {
        close(fd);
        return -1;
    }
    if (chmod(path.c_str(), kSocketMode) != 0 || listen(fd, SOMAXCONN) != 0) {
        unlink(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int yxfSvcOpenListenSocket(const std::string& serviceName, const std::string& runDir)
{
    int fd = -1;
    switch (TakeActivatedSocket(fd)) {
    case Activation::Taken:
        return fd;
    case Activation::Unusable:
        return -1;
    case Activation::None:
        break;
    }
    return BindAndListen(serviceName, runDir);
}

} // namespace plat
} // namespace yx
