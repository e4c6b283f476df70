// Portable SHA-1 compression (FIPS 180-4).
#include "general/yxBytes.h"
#include "general/yxHashCores.h"

namespace yx {
namespace cmn {

// Each block is read as sixteen big-endian words, and state is updated in place. blocks == 0
// leaves state untouched.
void _yxfSha1Blocks(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        // w is a 16-word ring: schedule word t overwrites slot t & 15, which held word t - 16.
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) {
            w[t] = _yxfLoadBe32(data + 4 * t);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            uint32_t wt;
            if (t < 16) {
                wt = w[t];
            } else {
                // W[t] = rotl1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]). The masks map those offsets
                // onto the ring, so t = 16 reads slots 13, 8, 2 and 0, all before slot 0 is
                // overwritten.
                wt = _yxfRotl32(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
                w[t & 15] = wt;
            }
            uint32_t f;
            uint32_t k;
            if (t < 20) {
                // Ch written as d ^ (b & (c ^ d)), one operation fewer than the textbook form.
                f = d ^ (b & (c ^ d));
                k = 0x5a827999u;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ed9eba1u;
            } else if (t < 60) {
                // Majority of b, c and d.
                f = (b & c) | (d & (b | c));
                k = 0x8f1bbcdcu;
            } else {
                f = b ^ c ^ d;
                k = 0xca62c1d6u;
            }
            // All additions wrap modulo 2^32.
            const uint32_t tmp = _yxfRotl32(a, 5) + f + e + k + wt;
            e = d;
            d = c;
            c = _yxfRotl32(b, 30);
            b = a;
            a = tmp;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

} // namespace cmn
} // namespace yx
