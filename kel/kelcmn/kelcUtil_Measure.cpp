// Measures of one file: its hash, its hash without the signature block, its size.
#include "kelcUtil.h"

#include "yxCore/yxcFile.h"
#include "yxCrypto/yxcHash.h"

#include <algorithm>
#include <vector>

using yx::cmn::yxcFile;
using yx::cmn::yxcHash;
using yx::cmn::yxString;

namespace {
// Open option: read an existing file.
constexpr uint32_t kelOPEN_READ = yx::cmn::yxFILE_ACCESS_READ | yx::cmn::yxFILE_INERT_20;
// The signature block that signing appends to a file.
constexpr uint64_t kelSIGN_BLOCK_SIZE = 128;
// Hashed in pieces so that a large file needs no buffer of its size.
constexpr uint32_t kelHASH_CHUNK_SIZE = 64 * 1024;
} // namespace

yxString kelcUtil::GetFileHash(const yxString& path)
{
    if (path.empty()) {
        return yxString();
    }
    yxcHash hash;
    return hash.GetSHA2FromFile(path);
}

yxString kelcUtil::GetFileHashWithOutSign(const yxString& path)
{
    yxcFile file;
    if (!file.Open(path, kelOPEN_READ)) {
        return yxString();
    }
    // A file shorter than the block has no block to leave out, and no meaningful answer.
    const uint64_t size = file.GetSize();
    if (size < kelSIGN_BLOCK_SIZE || file.SeekToBegin() != 0) {
        return yxString();
    }
    yxcHash hash;
    if (!hash.SHA2Init()) {
        return yxString();
    }
    std::vector<unsigned char> chunk(kelHASH_CHUNK_SIZE);
    for (uint64_t remaining = size - kelSIGN_BLOCK_SIZE; remaining > 0;) {
        const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(remaining, kelHASH_CHUNK_SIZE));
        const uint32_t got = file.Read(chunk.data(), wanted);
        // A file that shrank under us is not the file whose size was taken.
        if (got == 0 || !hash.SHA2Update(chunk.data(), got)) {
            return yxString();
        }
        remaining -= got;
    }
    if (!hash.SHA2Finish()) {
        return yxString();
    }
    return hash.GetSHA2();
}

uint64_t kelcUtil::GetFileSize(const yxString& path)
{
    yxcFile file;
    if (!file.Open(path, kelOPEN_READ)) {
        return 0;
    }
    return file.GetSize();
}
