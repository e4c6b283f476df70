// SHA-1 compression with the x86 SHA extensions; built with -msha -msse4.1 and called only
// after the CPU has announced them.
#include "general/yxHashCores.h"

#include <immintrin.h>

namespace yx {
namespace cmn {

namespace {

// Four rounds of group g (0-19) with the function selector of that group.
template <int F>
inline void Rounds(__m128i& abcd, __m128i& e, __m128i& ePrev, __m128i w, bool first)
{
    const __m128i input = first ? _mm_add_epi32(e, w) : _mm_sha1nexte_epu32(ePrev, w);
    ePrev = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, input, F);
}

} // namespace

void _yxfSha1BlocksShaExt(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdSave = abcd;
        const __m128i eSave = e;
        __m128i ePrev = _mm_setzero_si128();
        __m128i w[4];
        for (int g = 0; g < 4; ++g) {
            w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)),
                                    byteSwap);
        }
        // Message schedule four words at a time: W[g] = msg2(msg1(W[g-4], W[g-3]) ^ W[g-2], W[g-1]).
        auto next = [&w](int g) {
            w[g & 3] = _mm_sha1msg2_epu32(
                _mm_xor_si128(_mm_sha1msg1_epu32(w[g & 3], w[(g + 1) & 3]), w[(g + 2) & 3]),
                w[(g + 3) & 3]);
        };
        Rounds<0>(abcd, e, ePrev, w[0], true);
        Rounds<0>(abcd, e, ePrev, w[1], false);
        Rounds<0>(abcd, e, ePrev, w[2], false);
        Rounds<0>(abcd, e, ePrev, w[3], false);
        next(4);
        Rounds<0>(abcd, e, ePrev, w[0], false);
        next(5);
        Rounds<1>(abcd, e, ePrev, w[1], false);
        next(6);
        Rounds<1>(abcd, e, ePrev, w[2], false);
        next(7);
        Rounds<1>(abcd, e, ePrev, w[3], false);
        next(8);
        Rounds<1>(abcd, e, ePrev, w[0], false);
        next(9);
        Rounds<1>(abcd, e, ePrev, w[1], false);
        next(10);
        Rounds<2>(abcd, e, ePrev, w[2], false);
        next(11);
        Rounds<2>(abcd, e, ePrev, w[3], false);
        next(12);
        Rounds<2>(abcd, e, ePrev, w[0], false);
        next(13);
        Rounds<2>(abcd, e, ePrev, w[1], false);
        next(14);
        Rounds<2>(abcd, e, ePrev, w[2], false);
        next(15);
        Rounds<3>(abcd, e, ePrev, w[3], false);
        next(16);
        Rounds<3>(abcd, e, ePrev, w[0], false);
        next(17);
        Rounds<3>(abcd, e, ePrev, w[1], false);
        next(18);
        Rounds<3>(abcd, e, ePrev, w[2], false);
        next(19);
        Rounds<3>(abcd, e, ePrev, w[3], false);

        e = _mm_sha1nexte_epu32(ePrev, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

} // namespace cmn
} // namespace yx
