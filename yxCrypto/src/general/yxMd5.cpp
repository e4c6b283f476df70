// MD5 compression (RFC 1321), with the round functions arranged to shorten the dependency
// chain through the running word.
#include "general/yxBytes.h"
#include "general/yxHashCores.h"

namespace yx {
namespace cmn {

namespace {

// d ^ (b & (c ^ d)) takes c's bits where b is 1 and d's where b is 0, the same value as (b & c) |
// (~b & d) in one operation fewer. Each step returns the new value of the register passed as a.
inline uint32_t StepF(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k, int s)
{
    return b + _yxfRotl32(a + (d ^ (b & (c ^ d))) + x + k, s);
}

// (b & d) | (c & ~d) as a sum of disjoint parts: the c part does not wait for b.
inline uint32_t StepG(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k, int s)
{
    // The two masked parts never share a set bit, so adding them gives the same value as OR-ing
    // them, and the additions may be grouped in any order.
    return b + _yxfRotl32(a + x + k + (c & ~d) + (b & d), s);
}

inline uint32_t StepH(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k, int s)
{
    // Third round function: the bitwise parity of b, c and d.
    return b + _yxfRotl32(a + x + k + (b ^ c ^ d), s);
}

inline uint32_t StepI(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k, int s)
{
    // Fourth round function; ~d is taken over all 32 bits.
    return b + _yxfRotl32(a + x + k + (c ^ (b | ~d)), s);
}

} // namespace

// Each 64-byte block is read as sixteen little-endian words, and state is updated in place, so
// successive calls chain. blocks == 0 leaves state untouched. Padding and the length field are the
// caller's work, and data must hold 64 * blocks bytes.
void _yxfMd5Blocks(uint32_t state[4], const unsigned char* data, size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        // The four rounds read these words in different orders, so the whole block is loaded
        // first.
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) {
            x[i] = _yxfLoadLe32(data + 4 * i);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

        // Round 1 takes the words in order 0..15 with shifts 7, 12, 17, 22. The argument order
        // rotates (a, d, c, b), so each call overwrites the register holding the oldest value.
        a = StepF(a, b, c, d, x[0], 0xd76aa478, 7);
        d = StepF(d, a, b, c, x[1], 0xe8c7b756, 12);
        c = StepF(c, d, a, b, x[2], 0x242070db, 17);
        b = StepF(b, c, d, a, x[3], 0xc1bdceee, 22);
        a = StepF(a, b, c, d, x[4], 0xf57c0faf, 7);
        d = StepF(d, a, b, c, x[5], 0x4787c62a, 12);
        c = StepF(c, d, a, b, x[6], 0xa8304613, 17);
        b = StepF(b, c, d, a, x[7], 0xfd469501, 22);
        a = StepF(a, b, c, d, x[8], 0x698098d8, 7);
        d = StepF(d, a, b, c, x[9], 0x8b44f7af, 12);
        c = StepF(c, d, a, b, x[10], 0xffff5bb1, 17);
        b = StepF(b, c, d, a, x[11], 0x895cd7be, 22);
        a = StepF(a, b, c, d, x[12], 0x6b901122, 7);
        d = StepF(d, a, b, c, x[13], 0xfd987193, 12);
        c = StepF(c, d, a, b, x[14], 0xa679438e, 17);
        b = StepF(b, c, d, a, x[15], 0x49b40821, 22);

        // Round 2 takes word (1 + 5i) mod 16 for step i, giving 1, 6, 11, 0, 5, and so on.
        a = StepG(a, b, c, d, x[1], 0xf61e2562, 5);
        d = StepG(d, a, b, c, x[6], 0xc040b340, 9);
        c = StepG(c, d, a, b, x[11], 0x265e5a51, 14);
        b = StepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        a = StepG(a, b, c, d, x[5], 0xd62f105d, 5);
        d = StepG(d, a, b, c, x[10], 0x02441453, 9);
        c = StepG(c, d, a, b, x[15], 0xd8a1e681, 14);
        b = StepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        a = StepG(a, b, c, d, x[9], 0x21e1cde6, 5);
        d = StepG(d, a, b, c, x[14], 0xc33707d6, 9);
        c = StepG(c, d, a, b, x[3], 0xf4d50d87, 14);
        b = StepG(b, c, d, a, x[8], 0x455a14ed, 20);
        a = StepG(a, b, c, d, x[13], 0xa9e3e905, 5);
        d = StepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
        c = StepG(c, d, a, b, x[7], 0x676f02d9, 14);
        b = StepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // Round 3 takes word (5 + 3i) mod 16, giving 5, 8, 11, 14, 1, and so on.
        a = StepH(a, b, c, d, x[5], 0xfffa3942, 4);
        d = StepH(d, a, b, c, x[8], 0x8771f681, 11);
        c = StepH(c, d, a, b, x[11], 0x6d9d6122, 16);
        b = StepH(b, c, d, a, x[14], 0xfde5380c, 23);
        a = StepH(a, b, c, d, x[1], 0xa4beea44, 4);
        d = StepH(d, a, b, c, x[4], 0x4bdecfa9, 11);
        c = StepH(c, d, a, b, x[7], 0xf6bb4b60, 16);
        b = StepH(b, c, d, a, x[10], 0xbebfbc70, 23);
        a = StepH(a, b, c, d, x[13], 0x289b7ec6, 4);
        d = StepH(d, a, b, c, x[0], 0xeaa127fa, 11);
        c = StepH(c, d, a, b, x[3], 0xd4ef3085, 16);
        b = StepH(b, c, d, a, x[6], 0x04881d05, 23);
        a = StepH(a, b, c, d, x[9], 0xd9d4d039, 4);
        d = StepH(d, a, b, c, x[12], 0xe6db99e5, 11);
        c = StepH(c, d, a, b, x[15], 0x1fa27cf8, 16);
        b = StepH(b, c, d, a, x[2], 0xc4ac5665, 23);

        // Round 4 takes word 7i mod 16, giving 0, 7, 14, 5, 12, and so on.
        a = StepI(a, b, c, d, x[0], 0xf4292244, 6);
        d = StepI(d, a, b, c, x[7], 0x432aff97, 10);
        c = StepI(c, d, a, b, x[14], 0xab9423a7, 15);
        b = StepI(b, c, d, a, x[5], 0xfc93a039, 21);
        a = StepI(a, b, c, d, x[12], 0x655b59c3, 6);
        d = StepI(d, a, b, c, x[3], 0x8f0ccc92, 10);
        c = StepI(c, d, a, b, x[10], 0xffeff47d, 15);
        b = StepI(b, c, d, a, x[1], 0x85845dd1, 21);
        a = StepI(a, b, c, d, x[8], 0x6fa87e4f, 6);
        d = StepI(d, a, b, c, x[15], 0xfe2ce6e0, 10);
        c = StepI(c, d, a, b, x[6], 0xa3014314, 15);
        b = StepI(b, c, d, a, x[13], 0x4e0811a1, 21);
        a = StepI(a, b, c, d, x[4], 0xf7537e82, 6);
        d = StepI(d, a, b, c, x[11], 0xbd3af235, 10);
        c = StepI(c, d, a, b, x[2], 0x2ad7d2bb, 15);
        b = StepI(b, c, d, a, x[9], 0xeb86d391, 21);

        // Feed-forward: the block's result is added to the incoming state, with each sum wrapping
        // modulo 2^32.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
}

} // namespace cmn
} // namespace yx
