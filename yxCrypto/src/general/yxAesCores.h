// AES whole-block cores using the CPU's AES instructions. They take the library's own round-key
// schedules (big-endian words; the decryption schedule of the equivalent inverse cipher), so
// their results equal the table cores'.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx {
namespace cmn {

void _yxfAesEncryptBlocksNi(const uint32_t* roundKeys, int rounds, const unsigned char* src,
                            unsigned char* dst, size_t blocks);
void _yxfAesDecryptBlocksNi(const uint32_t* roundKeys, int rounds, const unsigned char* src,
                            unsigned char* dst, size_t blocks);

} // namespace cmn
} // namespace yx
