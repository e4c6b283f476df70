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
// The signature block that signing appends to a file.
constexpr uint64_t kSignBlockSize = 128;
// Hashed in pieces so that a large file needs no buffer of its size.
constexpr uint32_t kHashChunkSize = 64 * 1024;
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
    if (!file.Open(path, yx::cmn::yxFILE_OPEN_MEASURE | yx::cmn::yxFILE_REGULAR_ONLY)) {
        return yxString();
    }
    // A file shorter than the block has no block to leave out, and no meaningful answer.
    const uint64_t size = file.GetSize();
    if (size < kSignBlockSize || file.SeekToBegin() != 0) {
        return yxString();
    }
    yxcHash hash;
    if (!hash.SHA2Init()) {
        return yxString();
    }
    std::vector<unsigned char> chunk(kHashChunkSize);
    for (uint64_t remaining = size - kSignBlockSize; remaining > 0;) {
        const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(remaining, kHashChunkSize));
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
    if (!file.Open(path, yx::cmn::yxFILE_OPEN_MEASURE | yx::cmn::yxFILE_REGULAR_ONLY)) {
        return 0;
    }
    return file.GetSize();
}
