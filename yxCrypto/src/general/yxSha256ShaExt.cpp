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
    const __m128i msg =
        _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i*>(YX_SHA256_K + 4 * g)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(msg, 0x0e));
}

inline __m128i Load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The next four schedule words from the last sixteen (oldest first):
// W = msg2(msg1(w0, w1) + alignr(w3, w2, 4), w3).
inline __m128i Next(__m128i w0, __m128i w1, __m128i w2, __m128i w3)
{
    return _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4)), w3);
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
        // Four named message vectors rather than an array, so that they stay in registers.
        __m128i m0 = _mm_shuffle_epi8(Load(data), byteSwap);
        Rounds(abef, cdgh, m0, 0);
        __m128i m1 = _mm_shuffle_epi8(Load(data + 16), byteSwap);
        Rounds(abef, cdgh, m1, 1);
        __m128i m2 = _mm_shuffle_epi8(Load(data + 32), byteSwap);
        Rounds(abef, cdgh, m2, 2);
        __m128i m3 = _mm_shuffle_epi8(Load(data + 48), byteSwap);
        Rounds(abef, cdgh, m3, 3);
        for (int g = 4; g < 16; g += 4) {
            m0 = Next(m0, m1, m2, m3);
            Rounds(abef, cdgh, m0, g);
            m1 = Next(m1, m2, m3, m0);
            Rounds(abef, cdgh, m1, g + 1);
            m2 = Next(m2, m3, m0, m1);
            Rounds(abef, cdgh, m2, g + 2);
            m3 = Next(m3, m0, m1, m2);
            Rounds(abef, cdgh, m3, g + 3);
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
