#include "yxFileSnapshot.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace yx {
namespace plat {

namespace {

constexpr size_t kChunk = 256 * 1024; // fits in cache between the read, the hash and the copy

struct MdFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

// The copy exists to be loaded (dlopen of /proc/self/fd/<n>), so it must stay executable even
// where vm.memfd_noexec makes memory files non-executable by default. Kernels before 6.3 do
// not know the flag, and their memory files are executable anyway.
int CreateMemoryFile()
{
    const unsigned int flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    const int fd = memfd_create("yx-signed-code", flags | MFD_EXEC);
    if (fd >= 0 || errno != EINVAL) {
        return fd;
    }
    return memfd_create("yx-signed-code", flags);
}

} // namespace

yxeSignStatus yxcFileSnapshot::ReadBlock(int fd)
{
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return yxeSignStatus::NoFile;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size < yxSIGN_TRAILER_SIZE) {
        return yxeSignStatus::NoSignature;
    }
    if (!yxfPreadExactly(fd, m_trailer, sizeof(m_trailer), size - yxSIGN_TRAILER_SIZE)) {
        return yxeSignStatus::NoFile;
    }
    if (!yxfParseTrailer(m_trailer, size, m_layout)) {
        return yxeSignStatus::NoSignature;
    }
    m_block.resize(m_layout.blockLength);
    if (!yxfPreadExactly(fd, m_block.data(), m_block.size(), m_layout.originalLength)) {
        return yxeSignStatus::NoFile;
    }
    m_fd = fd;
    m_size = size;
    return yxeSignStatus::Ok;
}

yxeSignStatus yxcFileSnapshot::Copy()
{
    if (m_fd < 0 || m_copied) {
        return yxeSignStatus::NoFile;
    }
    m_memfd.Reset(CreateMemoryFile());
    if (!m_memfd.IsOpen()) {
        return yxeSignStatus::NoFile;
    }
    yxeSignStatus status = Pass(m_memfd.Get(), m_sha256);
    if (status == yxeSignStatus::Ok &&
        (fcntl(m_memfd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
         lseek(m_memfd.Get(), 0, SEEK_SET) != 0)) {
        status = yxeSignStatus::NoFile;
    }
    if (status != yxeSignStatus::Ok) {
        m_memfd.Reset();
        return status;
    }
    m_copied = true;
    return yxeSignStatus::Ok;
}

yxeSignStatus yxcFileSnapshot::Hash(uint8_t (&out)[yxSHA256_SIZE]) const
{
    if (m_copied) {
        std::memcpy(out, m_sha256, sizeof(out));
        return yxeSignStatus::Ok;
    }
    if (m_fd < 0) {
        return yxeSignStatus::NoFile;
    }
    return Pass(-1, out);
}

// One read of every byte: the hash, the copy and the tail all come from it, and the tail must
// be the block and trailer that were checked, or the boundaries (and the check) would be wrong.
yxeSignStatus yxcFileSnapshot::Pass(int copyTo, uint8_t (&sha256)[yxSHA256_SIZE]) const
{
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != m_size) {
        return yxeSignStatus::NoFile;
    }
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) {
        return yxeSignStatus::NoFile;
    }
    std::vector<uint8_t> tail;
    tail.reserve(m_layout.blockLength + yxSIGN_TRAILER_SIZE);
    // One buffer per thread for the life of the process: a fresh one would be mapped and
    // faulted in page by page on every check, which costs more than the hash of a small file.
    thread_local const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);

    for (uint64_t offset = 0; offset < m_size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, m_size - offset));
        if (!yxfPreadExactly(m_fd, buffer.get(), n, offset)) {
            return yxeSignStatus::NoFile;
        }
        const size_t hashed =
            offset < m_layout.originalLength
                ? static_cast<size_t>(std::min<uint64_t>(n, m_layout.originalLength - offset))
                : 0;
        if (hashed > 0 && EVP_DigestUpdate(md.get(), buffer.get(), hashed) != 1) {
            return yxeSignStatus::NoFile;
        }
        tail.insert(tail.end(), buffer.get() + hashed, buffer.get() + n);
        if (copyTo >= 0 && !yxfWriteAll(copyTo, buffer.get(), n)) {
            return yxeSignStatus::NoFile;
        }
        offset += n;
    }

    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(md.get(), sha256, &digestLength) != 1 || digestLength != yxSHA256_SIZE) {
        return yxeSignStatus::NoFile;
    }
    if (tail.size() != m_block.size() + yxSIGN_TRAILER_SIZE ||
        std::memcmp(tail.data(), m_block.data(), m_block.size()) != 0 ||
        std::memcmp(tail.data() + m_block.size(), m_trailer, yxSIGN_TRAILER_SIZE) != 0) {
        return yxeSignStatus::NoFile;
    }
    return yxeSignStatus::Ok;
}

} // namespace plat
} // namespace yx
