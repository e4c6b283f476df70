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

struct MdFree { void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); } };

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
    if (fd >= 0 || errno != EINVAL)
        return fd;
    return memfd_create("yx-signed-code", flags);
}

// Reads exactly n bytes at offset, unless the file ends first.
bool PreadFull(int fd, uint8_t* to, size_t n, uint64_t offset)
{
    while (n > 0) {
        const ssize_t got = pread(fd, to, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool WriteFull(int fd, const uint8_t* from, size_t n)
{
    while (n > 0) {
        const ssize_t put = write(fd, from, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        from += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

} // namespace

yxcFileSnapshot::~yxcFileSnapshot()
{
    if (m_memfd >= 0)
        close(m_memfd);
}

yxeSignStatus yxcFileSnapshot::Read(int fd, bool keepCopy)
{
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return yxeSignStatus::NoFile;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size < yxSIGN_TRAILER_SIZE)
        return yxeSignStatus::NoSignature;
    uint8_t trailer[yxSIGN_TRAILER_SIZE];
    if (!PreadFull(fd, trailer, sizeof(trailer), size - yxSIGN_TRAILER_SIZE))
        return yxeSignStatus::NoFile;
    yxsSignedLayout layout;
    if (!yxfParseTrailer(trailer, size, layout))
        return yxeSignStatus::NoSignature;

    if (keepCopy) {
        m_memfd = CreateMemoryFile();
        if (m_memfd < 0)
            return yxeSignStatus::NoFile;
    }
    const yxeSignStatus status = Copy(fd, size, layout, trailer);
    if (status != yxeSignStatus::Ok && m_memfd >= 0) {
        close(m_memfd);
        m_memfd = -1;
    }
    return status;
}

// The hash, the block and the memory copy all come from the same single read of each byte, so
// they agree with each other even if the file changes meanwhile; the trailer read ahead of time
// must then match the one actually read, or the boundaries would be wrong.
yxeSignStatus yxcFileSnapshot::Copy(int fd, uint64_t size, const yxsSignedLayout& layout,
                                    uint8_t (&trailer)[yxSIGN_TRAILER_SIZE])
{
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1)
        return yxeSignStatus::NoFile;
    std::vector<uint8_t> tail;
    tail.reserve(layout.blockLength + yxSIGN_TRAILER_SIZE);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);

    for (uint64_t offset = 0; offset < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, size - offset));
        if (!PreadFull(fd, buffer.get(), n, offset))
            return yxeSignStatus::NoFile;
        const size_t hashed = offset < layout.originalLength
                                  ? static_cast<size_t>(std::min<uint64_t>(n, layout.originalLength - offset))
                                  : 0;
        if (hashed > 0 && EVP_DigestUpdate(md.get(), buffer.get(), hashed) != 1)
            return yxeSignStatus::NoFile;
        tail.insert(tail.end(), buffer.get() + hashed, buffer.get() + n);
        if (m_memfd >= 0 && !WriteFull(m_memfd, buffer.get(), n))
            return yxeSignStatus::NoFile;
        offset += n;
    }

    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(md.get(), m_sha256, &digestLength) != 1 || digestLength != yxSHA256_SIZE)
        return yxeSignStatus::NoFile;
    if (tail.size() != layout.blockLength + yxSIGN_TRAILER_SIZE ||
        std::memcmp(tail.data() + layout.blockLength, trailer, yxSIGN_TRAILER_SIZE) != 0)
        return yxeSignStatus::NoFile;
    tail.resize(layout.blockLength);
    m_block = std::move(tail);

    if (m_memfd >= 0 &&
        (fcntl(m_memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
         lseek(m_memfd, 0, SEEK_SET) != 0))
        return yxeSignStatus::NoFile;
    return yxeSignStatus::Ok;
}

} // namespace plat
} // namespace yx
