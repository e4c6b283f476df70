// Layout of a signed file: original bytes, signature block, fixed-size trailer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx {
namespace plat {

// Trailer: block length (32-bit big-endian), layout version, three zero bytes, magic text.
inline constexpr size_t yxSIGN_TRAILER_SIZE = 32;
inline constexpr uint8_t yxSIGN_LAYOUT_VERSION = 1;

struct yxsSignedLayout {
    uint64_t originalLength = 0; // bytes before the block
    uint32_t blockLength = 0;    // DER bytes of the block, followed by the trailer
};

// Reads the trailer (the last yxSIGN_TRAILER_SIZE bytes of a file of fileSize bytes).
// False when the magic, version or padding is wrong, or the block does not fit the file
// or the block bound.
bool yxfParseTrailer(const uint8_t (&trailer)[yxSIGN_TRAILER_SIZE], uint64_t fileSize, yxsSignedLayout& out);

// The trailer that describes a block of blockLength bytes.
void yxfMakeTrailer(uint32_t blockLength, uint8_t (&trailer)[yxSIGN_TRAILER_SIZE]);

} // namespace plat
} // namespace yx
