/*
 * Opens a program for a leased run. The path is checked with the trusted owners, then opened
 * read-only and close-on-exec. What was opened is checked again by descriptor, and a read lease is
 * taken on it. The returned descriptor is thus the file that was checked, with no writer holding
 * it. On failure, -1 is returned and why gets the reason.
 */
#include "plat/yxFdIo.h"
#include "plat/yxLeasedRun.h"
#include "plat/yxcTrustedOwners.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace yx {
namespace plat {

namespace {

// A lease break is announced with a signal to the lease holder; this one is ignored by default,
// so a writer knocking cannot end the holder.
constexpr int kLeaseSignal = SIGURG;

} // namespace

int yxfOpenLeased(const char* path, const yxcTrustedOwners& owners, std::string* why)
{
    const auto refuse = [why](const std::string& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return -1;
    };
    if (path == nullptr) {
        return refuse("no path is given");
    }
    yxsTrustFault fault;
    if (!owners.CheckPath(path, &fault)) {
        return refuse(yxfTrustFaultText(fault));
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat below then refuses anything that
    // is not a regular file.
    yxcFd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return refuse(std::string("it cannot be opened: ") + std::strerror(errno));
    }
    // CheckPath looked at the name; this looks at what was actually opened, catching a file
    // swapped in between.
    struct stat st {};
    const bool trusted = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                         owners.IsTrustedOwner(st.st_uid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!trusted) {
        return refuse("what was opened is not a regular file that only the trusted owners can change");
    }
    // A read lease is refused with EAGAIN while any descriptor has the file open for writing.
    if (fcntl(fd.Get(), F_SETSIG, kLeaseSignal) != 0 || fcntl(fd.Get(), F_SETLEASE, F_RDLCK) != 0) {
        const int error = errno;
        return refuse(error == EAGAIN
                          ? std::string("no read lease can be taken: someone has it open for writing")
                          : std::string("no read lease can be taken on its file system: ") +
                                std::strerror(error));
    }
    return fd.Release();
}

} // namespace plat
} // namespace yx
