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

} // namespace

bool yxfReadAtMost(int fd, void* to, size_t n, size_t& got)
{
    auto* p = static_cast<unsigned char*>(to);
    got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return false;
        }
        if (r == 0) {
            break;
        }
        got += static_cast<size_t>(r);
    }
    return true;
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
    while (done < n) {
        const ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

bool yxfWriteAll(int fd, const void* from, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(from);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

} // namespace plat
} // namespace yx
