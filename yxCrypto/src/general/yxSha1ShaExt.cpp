// SHA-1 compression with the x86 SHA extensions; built with -msha -msse4.1 and called only
// after the CPU has announced them.
#include "general/yxHashCores.h"

#include <immintrin.h>

namespace yx {
namespace cmn {

namespace {

inline __m128i Load(const unsigned char* p, __m128i byteSwap)
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), byteSwap);
}

// The next four schedule words from the last sixteen (oldest first):
// W = msg2(msg1(w0, w1) ^ w2, w3).
inline __m128i Next(__m128i w0, __m128i w1, __m128i w2, __m128i w3)
{
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w0, w1), w2), w3);
}

// Four rounds with function selector F: E for them comes from the state before the previous
// four rounds (ePrev) plus the message words.
template <int F>
inline void Rounds(__m128i& abcd, __m128i& ePrev, __m128i w)
{
    const __m128i e = _mm_sha1nexte_epu32(ePrev, w);
    ePrev = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

} // namespace

void _yxfSha1BlocksShaExt(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdSave = abcd;
        const __m128i eSave = e0;
        // Four named message vectors rather than an array, so that they stay in registers.
        __m128i m0 = Load(data, byteSwap);
        __m128i m1 = Load(data + 16, byteSwap);
        __m128i m2 = Load(data + 32, byteSwap);
        __m128i m3 = Load(data + 48, byteSwap);

        // Rounds 0-3 take E from the chaining state directly.
        __m128i ePrev = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, m0), 0);
        Rounds<0>(abcd, ePrev, m1);
        Rounds<0>(abcd, ePrev, m2);
        Rounds<0>(abcd, ePrev, m3);
        m0 = Next(m0, m1, m2, m3);
        Rounds<0>(abcd, ePrev, m0);
        m1 = Next(m1, m2, m3, m0);
        Rounds<1>(abcd, ePrev, m1);
        m2 = Next(m2, m3, m0, m1);
        Rounds<1>(abcd, ePrev, m2);
        m3 = Next(m3, m0, m1, m2);
        Rounds<1>(abcd, ePrev, m3);
        m0 = Next(m0, m1, m2, m3);
        Rounds<1>(abcd, ePrev, m0);
        m1 = Next(m1, m2, m3, m0);
        Rounds<1>(abcd, ePrev, m1);
        m2 = Next(m2, m3, m0, m1);
        Rounds<2>(abcd, ePrev, m2);
        m3 = Next(m3, m0, m1, m2);
        Rounds<2>(abcd, ePrev, m3);
        m0 = Next(m0, m1, m2, m3);
        Rounds<2>(abcd, ePrev, m0);
        m1 = Next(m1, m2, m3, m0);
        Rounds<2>(abcd, ePrev, m1);
        m2 = Next(m2, m3, m0, m1);
        Rounds<2>(abcd, ePrev, m2);
        m3 = Next(m3, m0, m1, m2);
        Rounds<3>(abcd, ePrev, m3);
        m0 = Next(m0, m1, m2, m3);
        Rounds<3>(abcd, ePrev, m0);
        m1 = Next(m1, m2, m3, m0);
        Rounds<3>(abcd, ePrev, m1);
        m2 = Next(m2, m3, m0, m1);
        Rounds<3>(abcd, ePrev, m2);
        m3 = Next(m3, m0, m1, m2);
        Rounds<3>(abcd, ePrev, m3);

        e0 = _mm_sha1nexte_epu32(ePrev, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

} // namespace cmn
} // namespace yx
