// Reads a signed file for checking: first only its trailer and block, so that everything cheap
// can be checked before a byte of the original is read; then, on request, the original bytes,
// hashed (and optionally copied into a sealed memory file) in one pass.
#pragma once

#include "../general/yxCodeDirectory.h"
#include "../general/yxSignedLayout.h"
#include "plat/yxFdIo.h"
#include "plat/yxcCodeSign.h"

#include <cstdint>
#include <vector>

namespace yx {
namespace plat {

class yxcFileSnapshot {
public:
    yxcFileSnapshot() = default;
    yxcFileSnapshot(const yxcFileSnapshot&) = delete;
    yxcFileSnapshot& operator=(const yxcFileSnapshot&) = delete;

    // Reads the trailer and the block of fd (its file offset is left alone). NoFile for
    // anything that is not a readable regular file, NoSignature when no trailer describes a
    // block. fd must stay open until the snapshot is done with it (see Hash).
    yxeSignStatus ReadBlock(int fd);
    // Reads every byte once: hashes the original bytes, keeps them all in a sealed memory file
    // (Fd), and makes sure the block and trailer read now are the ones ReadBlock saw.
    yxeSignStatus Copy();
    // SHA-256 of the original bytes: the one Copy computed, or, without a copy, read from the
    // descriptor now (NoFile when the file changed since ReadBlock).
    yxeSignStatus Hash(uint8_t (&out)[yxSHA256_SIZE]) const;

    uint64_t OriginalLength() const { return m_layout.originalLength; }
    const std::vector<uint8_t>& Block() const { return m_block; }
    // The sealed copy, or -1 when none was kept.
    int Fd() const { return m_memfd.Get(); }

private:
    yxeSignStatus Pass(int copyTo, uint8_t (&sha256)[yxSHA256_SIZE]) const;

    int m_fd = -1; // the caller's
    uint64_t m_size = 0;
    yxsSignedLayout m_layout;
    uint8_t m_trailer[yxSIGN_TRAILER_SIZE] = {};
    std::vector<uint8_t> m_block;
    bool m_copied = false;
    uint8_t m_sha256[yxSHA256_SIZE] = {};
    yxcFd m_memfd;
};

} // namespace plat
} // namespace yx
