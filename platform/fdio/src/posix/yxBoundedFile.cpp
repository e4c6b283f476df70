/*
 * Reads a small regular file whole: the name is checked with stat before any open, the opened
 * descriptor is checked with fstat to be the same device and inode, and only then is a buffer
 * sized from fstat and filled by yxfReadExactly. Every failure goes through one helper that fills
 * the reason only when one was asked for.
 */
#include "plat/yxBoundedFile.h"

#include "plat/yxFdIo.h"
#include "plat/yxFileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yx {
namespace plat {

bool yxfReadBoundedFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& data,
                        std::string* why)
{
    const auto refuse = [why](const std::string& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) {
        return refuse(errno == ENOENT ? std::string("it does not exist")
                                      : "it cannot be looked at: " + std::string(std::strerror(errno)));
    }
    if (!S_ISREG(before.st_mode)) {
        return refuse(std::string("it is ") + yxfFileKindText(before.st_mode) + ", not a regular file");
    }
    const yxcFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return refuse("it cannot be opened: " + std::string(std::strerror(errno)));
    }
    struct stat st {};
    // Comparing device and inode with the earlier stat catches a name swapped for another file
    // between the look and the open.
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != before.st_dev ||
        st.st_ino != before.st_ino) {
        return refuse("it was replaced while it was opened");
    }
    if (st.st_size <= 0) {
        return refuse("it is empty");
    }
    // With maxBytes 8, a 9-byte file is refused as "it is 9 bytes, more than the bound of 8".
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        return refuse("it is " + std::to_string(st.st_size) + " bytes, more than the bound of " +
                      std::to_string(maxBytes));
    }
    data.assign(static_cast<size_t>(st.st_size), 0);
    // A file that shrinks after fstat makes the read meet the end early, which is reported as
    // unreadable.
    return yxfReadExactly(fd.Get(), data.data(), data.size()) || refuse("it cannot be read");
}

} // namespace plat
} // namespace yx
