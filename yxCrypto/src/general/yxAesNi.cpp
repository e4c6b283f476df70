// AES with the AES-NI instructions; built with -maes and called only after the CPU has
// announced them. Eight blocks are kept in flight to cover the instructions' latency.
#include "general/yxAesCores.h"

#include "general/yxWipe.h"

#include <immintrin.h>

namespace yx {
namespace cmn {

namespace {

constexpr int MAX_ROUND_KEYS = 15;
constexpr size_t LANES = 8;

// Round keys as the instructions take them: the bytes of each big-endian word in order.
void LoadKeys(const uint32_t* roundKeys, int rounds, __m128i keys[MAX_ROUND_KEYS])
{
    const __m128i wordSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    for (int r = 0; r <= rounds; ++r) {
        keys[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 4 * r)),
                                   wordSwap);
    }
}

template <bool Encrypt>
void CryptBlocks(const uint32_t* roundKeys, int rounds, const unsigned char* src, unsigned char* dst,
                 size_t blocks)
{
    __m128i keys[MAX_ROUND_KEYS];
    LoadKeys(roundKeys, rounds, keys);
    auto middle = [](__m128i b, __m128i k) { return Encrypt ? _mm_aesenc_si128(b, k) : _mm_aesdec_si128(b, k); };
    auto last = [](__m128i b, __m128i k) {
        return Encrypt ? _mm_aesenclast_si128(b, k) : _mm_aesdeclast_si128(b, k);
    };

    for (; blocks >= LANES; blocks -= LANES, src += 16 * LANES, dst += 16 * LANES) {
        __m128i b[LANES];
        for (size_t i = 0; i < LANES; ++i) {
            b[i] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * i)), keys[0]);
        }
        for (int r = 1; r < rounds; ++r) {
            for (size_t i = 0; i < LANES; ++i) {
                b[i] = middle(b[i], keys[r]);
            }
        }
        for (size_t i = 0; i < LANES; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * i), last(b[i], keys[rounds]));
        }
    }
    for (; blocks > 0; --blocks, src += 16, dst += 16) {
        __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), keys[0]);
        for (int r = 1; r < rounds; ++r) {
            b = middle(b, keys[r]);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), last(b, keys[rounds]));
    }
    _yxfWipe(keys, sizeof keys);
}

} // namespace

void _yxfAesEncryptBlocksNi(const uint32_t* roundKeys, int rounds, const unsigned char* src,
                            unsigned char* dst, size_t blocks)
{
    CryptBlocks<true>(roundKeys, rounds, src, dst, blocks);
}

void _yxfAesDecryptBlocksNi(const uint32_t* roundKeys, int rounds, const unsigned char* src,
                            unsigned char* dst, size_t blocks)
{
    CryptBlocks<false>(roundKeys, rounds, src, dst, blocks);
}

} // namespace cmn
} // namespace yx
