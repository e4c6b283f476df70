// AES round tables (FIPS-197), built at compile time from the S-boxes: four encryption
// tables (SubBytes + MixColumns), four decryption tables (InvSubBytes + InvMixColumns) and four
// InvMixColumns tables for deriving the decryption key schedule. Words are big-endian columns.
#pragma once

#include "general/yxGf256.h"

namespace yx {
namespace cmn {

struct yxsAesTables {
    yxsWordTable te[4];
    yxsWordTable td[4];
    yxsWordTable imc[4];
};

constexpr uint32_t _yxfColumn(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

constexpr yxsAesTables _yxfMakeAesTables()
{
    yxsAesTables t{};
    for (unsigned int x = 0; x < 256; ++x) {
        const uint8_t s = YX_AES_SBOX.v[x];
        const uint8_t si = YX_AES_INV_SBOX.v[x];
        const uint8_t b = static_cast<uint8_t>(x);
        const uint32_t te = _yxfColumn(_yxfGfMul(s, 2), s, s, _yxfGfMul(s, 3));
        const uint32_t td =
            _yxfColumn(_yxfGfMul(si, 14), _yxfGfMul(si, 9), _yxfGfMul(si, 13), _yxfGfMul(si, 11));
        const uint32_t imc =
            _yxfColumn(_yxfGfMul(b, 14), _yxfGfMul(b, 9), _yxfGfMul(b, 13), _yxfGfMul(b, 11));
        for (unsigned int k = 0; k < 4; ++k) {
            t.te[k].v[x] = _yxfRotr32c(te, 8 * k);
            t.td[k].v[x] = _yxfRotr32c(td, 8 * k);
            t.imc[k].v[x] = _yxfRotr32c(imc, 8 * k);
        }
    }
    return t;
}

static constexpr yxsAesTables YX_AES_TABLES = _yxfMakeAesTables();

} // namespace cmn
} // namespace yx
