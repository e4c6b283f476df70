// Endian-explicit loads and stores and rotations shared by the cores.
#pragma once

#include <cstdint>
#include <cstring>

namespace yx {
namespace cmn {

// Big-endian: p[0] becomes the most significant byte, so bytes 01 02 03 04 load as 0x01020304; the
// byte reads need no alignment.
inline uint32_t _yxfLoadBe32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void _yxfStoreBe32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Little-endian: p[0] becomes the least significant byte, so bytes 01 02 03 04 load as 0x04030201.
inline uint32_t _yxfLoadLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void _yxfStoreLe32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Masking both shift counts with 31 keeps n == 0 defined: both shifts become 0 and v comes back
// unchanged, instead of a shift by 32. Larger n wraps, so n = 33 rotates by 1.
inline uint32_t _yxfRotl32(uint32_t v, unsigned int n)
{
    return (v << (n & 31)) | (v >> ((32 - n) & 31));
}

// Same masking as _yxfRotl32; for example, rotating 0x00000001 right by 1 gives 0x80000000.
inline uint32_t _yxfRotr32(uint32_t v, unsigned int n)
{
    return (v >> (n & 31)) | (v << ((32 - n) & 31));
}

} // namespace cmn
} // namespace yx
