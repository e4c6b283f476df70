// AES with the AES-NI instructions; built with -maes and called only after the CPU has
// announced them. Eight blocks are kept in flight to cover the instructions' latency.
#include "general/yxAesCores.h"
#include "general/yxCpuFeatures.h"

#include "yxCrypto/yxfWipe.h"

#include <immintrin.h>

namespace yx {
namespace cmn {

namespace {

constexpr int kMaxRoundKeys = 15;
constexpr size_t kLanes = 8;

// Round keys as the instructions take them: the bytes of each big-endian word in order.
void LoadKeys(const uint32_t* roundKeys, int rounds, __m128i keys[kMaxRoundKeys])
{
    const __m128i wordSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    for (int r = 0; r <= rounds; ++r) {
        keys[r] =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 4 * r)), wordSwap);
    }
}

template <bool Encrypt>
inline __m128i Middle(__m128i block, __m128i key)
{
    if constexpr (Encrypt) {
        return _mm_aesenc_si128(block, key);
    } else {
        return _mm_aesdec_si128(block, key);
    }
}

template <bool Encrypt>
inline __m128i Last(__m128i block, __m128i key)
{
    if constexpr (Encrypt) {
        return _mm_aesenclast_si128(block, key);
    } else {
        return _mm_aesdeclast_si128(block, key);
    }
}

inline __m128i Load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store(unsigned char* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// With VAES, sixteen blocks go through the rounds two to a 256-bit register (as eight pairs)
// before the loop below takes the rest; the key is the same 128-bit key in both halves.
template <bool Encrypt, int rounds>
__attribute__((target("avx2,vaes"))) void
CryptWide(const __m128i keys[kMaxRoundKeys], const unsigned char*& src, unsigned char*& dst, size_t& blocks)
{
    constexpr size_t kPairs = 8;
    __m256i wide[kMaxRoundKeys];
    for (int r = 0; r <= rounds; ++r) {
        wide[r] = _mm256_broadcastsi128_si256(keys[r]);
    }
    for (; blocks >= 2 * kPairs; blocks -= 2 * kPairs, src += 32 * kPairs, dst += 32 * kPairs) {
        __m256i b[kPairs];
#pragma GCC unroll 8
        for (size_t i = 0; i < kPairs; ++i) {
            b[i] =
                _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * i)), wide[0]);
        }
#pragma GCC unroll 14
        for (int r = 1; r < rounds; ++r) {
#pragma GCC unroll 8
            for (size_t i = 0; i < kPairs; ++i) {
                if constexpr (Encrypt) {
                    b[i] = _mm256_aesenc_epi128(b[i], wide[r]);
                } else {
                    b[i] = _mm256_aesdec_epi128(b[i], wide[r]);
                }
            }
        }
#pragma GCC unroll 8
        for (size_t i = 0; i < kPairs; ++i) {
            const __m256i last = Encrypt ? _mm256_aesenclast_epi128(b[i], wide[rounds])
                                         : _mm256_aesdeclast_epi128(b[i], wide[rounds]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32 * i), last);
        }
    }
    yxfWipe(wide, sizeof wide);
}

// The round count is a template argument, so that the rounds unroll and every round key is an
// operand of its instruction rather than a loop's load.
template <bool Encrypt, int rounds>
void CryptBlocks(const uint32_t* roundKeys, const unsigned char* src, unsigned char* dst, size_t blocks)
{
    __m128i keys[kMaxRoundKeys];
    LoadKeys(roundKeys, rounds, keys);
    if (blocks >= 16 && _yxfUseWideAesInstructions()) {
        CryptWide<Encrypt, rounds>(keys, src, dst, blocks);
    }

    // Eight named blocks rather than an array, so that they stay in registers.
    for (; blocks >= kLanes; blocks -= kLanes, src += 16 * kLanes, dst += 16 * kLanes) {
        __m128i b0 = _mm_xor_si128(Load(src), keys[0]);
        __m128i b1 = _mm_xor_si128(Load(src + 16), keys[0]);
        __m128i b2 = _mm_xor_si128(Load(src + 32), keys[0]);
        __m128i b3 = _mm_xor_si128(Load(src + 48), keys[0]);
        __m128i b4 = _mm_xor_si128(Load(src + 64), keys[0]);
        __m128i b5 = _mm_xor_si128(Load(src + 80), keys[0]);
        __m128i b6 = _mm_xor_si128(Load(src + 96), keys[0]);
        __m128i b7 = _mm_xor_si128(Load(src + 112), keys[0]);
#pragma GCC unroll 14
        for (int r = 1; r < rounds; ++r) {
            const __m128i k = keys[r];
            b0 = Middle<Encrypt>(b0, k);
            b1 = Middle<Encrypt>(b1, k);
            b2 = Middle<Encrypt>(b2, k);
            b3 = Middle<Encrypt>(b3, k);
            b4 = Middle<Encrypt>(b4, k);
            b5 = Middle<Encrypt>(b5, k);
            b6 = Middle<Encrypt>(b6, k);
            b7 = Middle<Encrypt>(b7, k);
        }
        const __m128i k = keys[rounds];
        Store(dst, Last<Encrypt>(b0, k));
        Store(dst + 16, Last<Encrypt>(b1, k));
        Store(dst + 32, Last<Encrypt>(b2, k));
        Store(dst + 48, Last<Encrypt>(b3, k));
        Store(dst + 64, Last<Encrypt>(b4, k));
        Store(dst + 80, Last<Encrypt>(b5, k));
        Store(dst + 96, Last<Encrypt>(b6, k));
        Store(dst + 112, Last<Encrypt>(b7, k));
    }
    for (; blocks > 0; --blocks, src += 16, dst += 16) {
        __m128i b = _mm_xor_si128(Load(src), keys[0]);
#pragma GCC unroll 14
        for (int r = 1; r < rounds; ++r) {
            b = Middle<Encrypt>(b, keys[r]);
        }
        Store(dst, Last<Encrypt>(b, keys[rounds]));
    }
    yxfWipe(keys, sizeof keys);
}

template <bool Encrypt>
void CryptBlocks(const uint32_t* roundKeys, int rounds, const unsigned char* src, unsigned char* dst,
                 size_t blocks)
{
    switch (rounds) {
    case 10:
        CryptBlocks<Encrypt, 10>(roundKeys, src, dst, blocks);
        break;
    case 12:
        CryptBlocks<Encrypt, 12>(roundKeys, src, dst, blocks);
        break;
    default:
        CryptBlocks<Encrypt, 14>(roundKeys, src, dst, blocks);
        break;
    }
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
