// Reads a signed file once: hashes the original bytes while copying them, keeps the block,
// and optionally keeps every byte read in a sealed memory file.
#pragma once

#include "../general/yxCodeDirectory.h"
#include "../general/yxSignedLayout.h"
#include "plat/yxcCodeSign.h"

#include <cstdint>
#include <vector>

namespace yx {
namespace plat {

class yxcFileSnapshot {
public:
    yxcFileSnapshot() = default;
    ~yxcFileSnapshot();
    yxcFileSnapshot(const yxcFileSnapshot&) = delete;
    yxcFileSnapshot& operator=(const yxcFileSnapshot&) = delete;

    // Reads fd from offset 0 (its file offset is left alone). NoFile for anything that is not a
    // readable regular file (or changed while read), NoSignature when no trailer describes a block.
    yxeSignStatus Read(int fd, bool keepCopy);

    const uint8_t* Sha256() const { return m_sha256; }
    const std::vector<uint8_t>& Block() const { return m_block; }
    // The sealed copy, or -1 when none was kept.
    int Fd() const { return m_memfd; }

private:
    yxeSignStatus Copy(int fd, uint64_t size, const yxsSignedLayout& layout, uint8_t (&trailer)[yxSIGN_TRAILER_SIZE]);

    uint8_t m_sha256[yxSHA256_SIZE] = {};
    std::vector<uint8_t> m_block;
    int m_memfd = -1;
};

} // namespace plat
} // namespace yx
