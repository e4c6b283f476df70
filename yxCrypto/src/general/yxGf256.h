// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, evaluated at compile time to build
// the substitution and round tables of AES and ARIA from their definitions.
#pragma once

#include <cstdint>

namespace yx {
namespace cmn {

struct yxsByteTable {
    uint8_t v[256];
};

struct yxsWordTable {
    uint32_t v[256];
};

constexpr uint8_t _yxfGfMul(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b != 0) {
        if ((b & 1u) != 0) {
            product = static_cast<uint8_t>(product ^ a);
        }
        a = static_cast<uint8_t>((a & 0x80u) != 0 ? (a << 1) ^ 0x1b : a << 1);
        b = static_cast<uint8_t>(b >> 1);
    }
    return product;
}

// Multiplicative inverse as x^254; 0 maps to 0.
constexpr uint8_t _yxfGfInverse(uint8_t x)
{
    uint8_t result = 1;
    uint8_t base = x;
    for (unsigned int e = 254; e != 0; e >>= 1) {
        if ((e & 1u) != 0) {
            result = _yxfGfMul(result, base);
        }
        base = _yxfGfMul(base, base);
    }
    return x == 0 ? 0 : result;
}

// The AES S-box (FIPS-197 5.1.1): inverse followed by the affine map with constant 0x63.
constexpr yxsByteTable _yxfMakeAesSbox()
{
    yxsByteTable t{};
    for (unsigned int x = 0; x < 256; ++x) {
        const unsigned int b = _yxfGfInverse(static_cast<uint8_t>(x));
        unsigned int s = b;
        for (unsigned int k = 1; k <= 4; ++k) {
            s ^= ((b << k) | (b >> (8 - k))) & 0xffu;
        }
        t.v[x] = static_cast<uint8_t>(s ^ 0x63u);
    }
    return t;
}

constexpr yxsByteTable _yxfInvertTable(const yxsByteTable& table)
{
    yxsByteTable inverse{};
    for (unsigned int x = 0; x < 256; ++x) {
        inverse.v[table.v[x]] = static_cast<uint8_t>(x);
    }
    return inverse;
}

constexpr uint32_t _yxfRotr32c(uint32_t v, unsigned int n)
{
    return n == 0 ? v : (v >> n) | (v << (32 - n));
}

static constexpr yxsByteTable YX_AES_SBOX = _yxfMakeAesSbox();
static constexpr yxsByteTable YX_AES_INV_SBOX = _yxfInvertTable(YX_AES_SBOX);

} // namespace cmn
} // namespace yx
