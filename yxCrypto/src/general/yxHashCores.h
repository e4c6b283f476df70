// Block compression functions of the digests. Each compresses `blocks` consecutive 64-byte
// blocks into the chaining state; the caller picks the instruction path at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx {
namespace cmn {

void _yxfSha1Blocks(uint32_t state[5], const unsigned char* data, size_t blocks);
void _yxfSha1BlocksShaExt(uint32_t state[5], const unsigned char* data, size_t blocks);

void _yxfSha256Blocks(uint32_t state[8], const unsigned char* data, size_t blocks);
void _yxfSha256BlocksShaExt(uint32_t state[8], const unsigned char* data, size_t blocks);

void _yxfMd5Blocks(uint32_t state[4], const unsigned char* data, size_t blocks);

} // namespace cmn
} // namespace yx
