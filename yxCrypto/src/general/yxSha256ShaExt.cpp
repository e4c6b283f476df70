// SHA-256 compression with the x86 SHA extensions; built with -msha -msse4.1 and called only
// after the CPU has announced them.
#include "general/yxHashCores.h"
#include "general/yxSha256Constants.h"

#include <immintrin.h>

namespace yx {
namespace cmn {

namespace {

// Four rounds: message words plus constants of group g.
inline void Rounds(__m128i& abef, __m128i& cdgh, __m128i w, int g)
{
    const __m128i msg = _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i*>(YX_SHA256_K + 4 * g)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(msg, 0x0e));
}

} // namespace

void _yxfSha256BlocksShaExt(uint32_t state[8], const unsigned char* data, size_t blocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions keep the state as (A,B,E,F) and (C,D,G,H).
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefSave = abef;
        const __m128i cdghSave = cdgh;
        __m128i w[4];
        for (int g = 0; g < 4; ++g) {
            w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)),
                                    byteSwap);
            Rounds(abef, cdgh, w[g], g);
        }
        // W[g] = msg2(msg1(W[g-4], W[g-3]) + alignr(W[g-1], W[g-2], 4), W[g-1]).
        for (int g = 4; g < 16; ++g) {
            const __m128i prev1 = w[(g + 3) & 3];
            const __m128i prev2 = w[(g + 2) & 3];
            const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]),
                                              _mm_alignr_epi8(prev1, prev2, 4));
            w[g & 3] = _mm_sha256msg2_epu32(sum, prev1);
            Rounds(abef, cdgh, w[g & 3], g);
        }
        abef = _mm_add_epi32(abef, abefSave);
        cdgh = _mm_add_epi32(cdgh, cdghSave);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

} // namespace cmn
} // namespace yx
