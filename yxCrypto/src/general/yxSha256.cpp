// Portable SHA-256 compression (FIPS 180-4).
#include "general/yxBytes.h"
#include "general/yxHashCores.h"
#include "general/yxSha256Constants.h"

namespace yx {
namespace cmn {

namespace {

// The two big sigmas mix the state: BigSigma0 is applied to a and BigSigma1 to e in every round.
inline uint32_t BigSigma0(uint32_t x)
{
    return _yxfRotr32(x, 2) ^ _yxfRotr32(x, 13) ^ _yxfRotr32(x, 22);
}
inline uint32_t BigSigma1(uint32_t x)
{
    return _yxfRotr32(x, 6) ^ _yxfRotr32(x, 11) ^ _yxfRotr32(x, 25);
}
// The small sigmas are used only by the message schedule. Their last term is a plain shift, not a
// rotation.
inline uint32_t SmallSigma0(uint32_t x)
{
    return _yxfRotr32(x, 7) ^ _yxfRotr32(x, 18) ^ (x >> 3);
}
inline uint32_t SmallSigma1(uint32_t x)
{
    return _yxfRotr32(x, 17) ^ _yxfRotr32(x, 19) ^ (x >> 10);
}

} // namespace

// Each block is read as sixteen big-endian words, and state is updated in place across blocks.
// blocks == 0 leaves state untouched.
void _yxfSha256Blocks(uint32_t state[8], const unsigned char* data, size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) {
            w[t] = _yxfLoadBe32(data + 4 * t);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            uint32_t wt;
            if (t < 16) {
                wt = w[t];
            } else {
                // W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16] in a 16-slot ring, so t = 16
                // reads slots 14, 9, 1 and 0 before slot 0 is overwritten.
                wt = SmallSigma1(w[(t + 14) & 15]) + w[(t + 9) & 15] + SmallSigma0(w[(t + 1) & 15]) +
                     w[t & 15];
                w[t & 15] = wt;
            }
            // Ch is written as g ^ (e & (f ^ g)). t runs from 0 to 63, so YX_SHA256_K must hold 64
            // words.
            const uint32_t t1 = h + BigSigma1(e) + (g ^ (e & (f ^ g))) + YX_SHA256_K[t] + wt;
            // Majority of a, b and c.
            const uint32_t t2 = BigSigma0(a) + ((a & b) | (c & (a | b)));
            h = g;
            g = f;
            f = e;
            // Only e and a get new values; the other registers shift down one place.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Feed-forward into the chaining state, with each sum wrapping modulo 2^32.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

} // namespace cmn
} // namespace yx
