/*
 * Encodes and decodes the fixed trailer that ends a signed file. yxfMakeTrailer writes the block
 * length big-endian, the layout version and the magic. yxfParseTrailer checks those same bytes and
 * the file size, then derives how many bytes precede the signature block.
 */
#include "yxSignedLayout.h"

#include "plat/yxcCodeSign.h"

#include <cstring>

namespace yx {
namespace plat {

namespace {
// The text reads as such in a hex dump and cannot occur by chance at a file's very end.
constexpr char kMagic[] = "~YX signature appended~\n";
constexpr size_t kMagicOffset = 8;
constexpr size_t kMagicSize = sizeof(kMagic) - 1;
static_assert(kMagicOffset + kMagicSize == yxSIGN_TRAILER_SIZE, "trailer layout");
} // namespace

bool yxfParseTrailer(const uint8_t (&trailer)[yxSIGN_TRAILER_SIZE], uint64_t fileSize, yxsSignedLayout& out)
{
    if (fileSize < yxSIGN_TRAILER_SIZE || fileSize > yxSIGNED_FILE_MAX) {
        return false;
    }
    if (std::memcmp(trailer + kMagicOffset, kMagic, kMagicSize) != 0) {
        return false;
    }
    if (trailer[4] != yxSIGN_LAYOUT_VERSION || trailer[5] != 0 || trailer[6] != 0 || trailer[7] != 0) {
        return false;
    }
    const uint32_t block = (uint32_t(trailer[0]) << 24) | (uint32_t(trailer[1]) << 16) |
                           (uint32_t(trailer[2]) << 8) | uint32_t(trailer[3]);
    // The block must fit before the trailer, so the subtraction below cannot underflow. A
    // 1000-byte file with a 200-byte block has 768 original bytes, and a block of all 968 leaves
    // 0.
    if (block == 0 || block > yxSIGN_BLOCK_MAX || block > fileSize - yxSIGN_TRAILER_SIZE) {
        return false;
    }
    out.blockLength = block;
    out.originalLength = fileSize - yxSIGN_TRAILER_SIZE - block;
    return true;
}

void yxfMakeTrailer(uint32_t blockLength, uint8_t (&trailer)[yxSIGN_TRAILER_SIZE])
{
    // Clearing first gives the three zero bytes after the version that yxfParseTrailer demands.
    std::memset(trailer, 0, sizeof(trailer));
    trailer[0] = uint8_t(blockLength >> 24);
    trailer[1] = uint8_t(blockLength >> 16);
    trailer[2] = uint8_t(blockLength >> 8);
    trailer[3] = uint8_t(blockLength);
    trailer[4] = yxSIGN_LAYOUT_VERSION;
    std::memcpy(trailer + kMagicOffset, kMagic, kMagicSize);
}

} // namespace plat
} // namespace yx
