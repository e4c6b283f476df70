/*
 * Words a file's kind from its mode, and opens a path to read it, keeping the descriptor only once
 * fstat shows a regular file. Otherwise it closes the descriptor and answers -1 with errno and,
 * when asked, a reason set.
 */
#include "plat/yxFileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yx {
namespace plat {

const char* yxfFileKindText(mode_t mode)
{
    return S_ISREG(mode)    ? "a regular file"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
           : S_ISLNK(mode)  ? "a symbolic link"
                            : "of another kind";
}

int yxfOpenRegularFile(const std::string& path, std::string* why)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // errno is saved before building the reason string, which could overwrite it.
        const int error = errno;
        if (why != nullptr) {
            *why = std::strerror(error);
        }
        errno = error;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        close(fd);
        if (why != nullptr) {
            *why = st.st_mode == 0
                       ? std::string(std::strerror(error))
                       : std::string("it is ") + yxfFileKindText(st.st_mode) + ", not a regular file";
        }
        // A folder answers EISDIR; a FIFO or device answers EINVAL.
        errno = st.st_mode == 0 ? error : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

} // namespace plat
} // namespace yx
