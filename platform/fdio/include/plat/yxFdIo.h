// Descriptor I/O: one owner for a descriptor, and the loops every reader and writer needs.
//
// read, pread and write may transfer fewer bytes than asked, and may be interrupted by a signal
// before they transfer any; a caller that forgets either takes a short file for a whole one.
// These functions retry both, so a short result means the file ended or the call failed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace yx {
namespace plat {

// Owns one descriptor (or none, -1) and closes it once: when destroyed, reset or closed.
class yxcFd {
public:
    yxcFd() = default;
    explicit yxcFd(int fd) : m_fd(fd) {}
    ~yxcFd() { Reset(); }

    yxcFd(yxcFd&& other) noexcept : m_fd(other.Release()) {}
    yxcFd& operator=(yxcFd&& other) noexcept;
    yxcFd(const yxcFd&) = delete;
    yxcFd& operator=(const yxcFd&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    // Closes the descriptor held, if any, and holds fd instead.
    void Reset(int fd = -1);
    // Closes now; false when close reports an error (for a written file, lost data). Never
    // retried: on Linux the descriptor is gone even when close fails.
    bool Close();

private:
    int m_fd = -1;
};

// Reads until n bytes or the end of the file; got is how many. False on a read error.
bool yxfReadAtMost(int fd, void* to, size_t n, size_t& got);
// Exactly n bytes from the current offset; false on an error or an end of file first.
bool yxfReadExactly(int fd, void* to, size_t n);
// Exactly n bytes at offset, leaving the descriptor's offset alone.
bool yxfPreadExactly(int fd, void* to, size_t n, uint64_t offset);
// All n bytes; false on an error (or a write that accepts nothing).
bool yxfWriteAll(int fd, const void* from, size_t n);
// A path that reaches the file open on fd, whatever its name is now or whether it still has one,
// for code that can only take a path. Opened again, it opens that same file.
std::string yxfHeldFilePath(int fd);

} // namespace plat
} // namespace yx
