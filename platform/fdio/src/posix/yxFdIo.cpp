#include "plat/yxFdIo.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace yx {
namespace plat {

yxcFd& yxcFd::operator=(yxcFd&& other) noexcept
{
    if (this != &other) {
        Reset(other.Release());
    }
    return *this;
}

int yxcFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void yxcFd::Reset(int fd)
{
    if (m_fd >= 0 && m_fd != fd) {
        ::close(m_fd);
    }
    m_fd = fd;
}

bool yxcFd::Close()
{
    return m_fd < 0 || ::close(Release()) == 0;
}

namespace {

// pread offsets are signed: an offset past the largest one cannot be read.
bool OffsetFits(uint64_t offset, size_t n)
{
    const uint64_t max = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= max && n <= max - offset;
}

// The one loop: calls step(done) until n bytes are done, retrying interruptions. Stops early at
// an error (false) or at a call that transfers nothing: the end of the file, for reads.
template <typename Step>
bool Transfer(size_t n, size_t& done, Step step)
{
    done = 0;
    while (done < n) {
        const ssize_t r = step(done);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return false;
        }
        if (r == 0) {
            break;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

} // namespace

bool yxfReadAtMost(int fd, void* to, size_t n, size_t& got)
{
    auto* p = static_cast<unsigned char*>(to);
    return Transfer(n, got, [&](size_t done) { return ::read(fd, p + done, n - done); });
}

bool yxfReadExactly(int fd, void* to, size_t n)
{
    size_t got = 0;
    return yxfReadAtMost(fd, to, n, got) && got == n;
}

bool yxfPreadExactly(int fd, void* to, size_t n, uint64_t offset)
{
    if (!OffsetFits(offset, n)) {
        return false;
    }
    auto* p = static_cast<unsigned char*>(to);
    size_t done = 0;
    return Transfer(
               n, done,
               [&](size_t at) { return ::pread(fd, p + at, n - at, static_cast<off_t>(offset + at)); }) &&
           done == n;
}

bool yxfWriteAll(int fd, const void* from, size_t n)
{
    // A write that accepts nothing would never finish: it ends the loop like an error.
    const auto* p = static_cast<const unsigned char*>(from);
    size_t done = 0;
    return Transfer(n, done, [&](size_t at) { return ::write(fd, p + at, n - at); }) && done == n;
}

std::string yxfHeldFilePath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace plat
} // namespace yx
