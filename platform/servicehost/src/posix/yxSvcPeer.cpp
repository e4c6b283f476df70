#include "yxSvcInternal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// Linux 6.5; older C library headers do not name it yet.
#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace yx {
namespace plat {

void yxfSvcCapturePeer(int fd, yxsSVCPEER& peer)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred) || cred.pid <= 0) {
        return; // no credentials: the peer stays unknown and can never be verified
    }

    int pidfd = -1;
    socklen_t pidfdLen = sizeof(pidfd);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &pidfdLen) != 0 || pidfdLen != sizeof(pidfd)) {
        // Older kernel: as close to accept as it gets. (The C library's pidfd_open wrapper
        // is declared without C linkage in some releases, hence the raw call.)
        pidfd = static_cast<int>(syscall(SYS_pidfd_open, cred.pid, 0));
    }
    // pidfds are born close-on-exec; make sure, since programs we start must not inherit one.
    if (pidfd >= 0 && fcntl(pidfd, F_SETFD, FD_CLOEXEC) != 0) {
        close(pidfd);
        pidfd = -1;
    }
    peer.pid = cred.pid;
    peer.uid = cred.uid;
    peer.gid = cred.gid;
    peer.pidfd = pidfd < 0 ? -1 : pidfd;
}

} // namespace plat
} // namespace yx
