// ARIA (RFC 5794) in CBC mode with PKCS#7 padding. The rounds work on four big-endian words:
// table lookups merge the substitution with the in-word part of the diffusion layer, and the
// rest of the layer is word XORs and byte moves.
#include "general/yxcCryptoImpl.h"

#include "general/yxAriaDef.h"
#include "general/yxBytes.h"
#include "yxCrypto/yxfWipe.h"
#include "yxCryptoSettings.h"

#include <cstring>

namespace yx {
namespace cmn {

namespace {

const unsigned char IV[16] = YX_SETTING_ARIA_IV;

// The round steps must inline into one another so that the block stays in registers.
#define YX_ARIA_INLINE inline __attribute__((always_inline))

YX_ARIA_INLINE uint32_t Byte(uint32_t word, int index)
{
    return (word >> (24 - 8 * index)) & 0xffu;
}

// Word mixing of the diffusion layer: each word becomes the XOR of three. Every result is
// computed from the inputs directly, two XORs deep, to keep the round's dependency chain short.
YX_ARIA_INLINE void DiffuseWords(uint32_t& t0, uint32_t& t1, uint32_t& t2, uint32_t& t3)
{
    const uint32_t n0 = (t0 ^ t1) ^ t2;
    const uint32_t n1 = (t0 ^ t2) ^ t3;
    const uint32_t n2 = (t0 ^ t1) ^ t3;
    const uint32_t n3 = (t1 ^ t2) ^ t3;
    t0 = n0;
    t1 = n1;
    t2 = n2;
    t3 = n3;
}

// Byte moves of the diffusion layer: swap the bytes of each half of a, swap the halves of b,
// reverse c.
YX_ARIA_INLINE void DiffuseBytes(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a = _yxfRotr32(__builtin_bswap32(a), 16);
    b = _yxfRotr32(b, 16);
    c = __builtin_bswap32(c);
}

YX_ARIA_INLINE uint32_t SubOdd(uint32_t t)
{
    return ARIA_S1.v[Byte(t, 0)] ^ ARIA_S2.v[Byte(t, 1)] ^ ARIA_X1.v[Byte(t, 2)] ^ ARIA_X2.v[Byte(t, 3)];
}

YX_ARIA_INLINE uint32_t SubEven(uint32_t t)
{
    return ARIA_X1.v[Byte(t, 0)] ^ ARIA_X2.v[Byte(t, 1)] ^ ARIA_S1.v[Byte(t, 2)] ^ ARIA_S2.v[Byte(t, 3)];
}

// A block as four big-endian words, most significant first.
struct yxsAriaBlock {
    uint32_t t0, t1, t2, t3;
};

// The last word mixing of a round with the next round key added in the same XOR tree, which
// keeps the key addition off the dependency chain.
YX_ARIA_INLINE void DiffuseWordsAddKey(yxsAriaBlock& b, const uint32_t k[4])
{
    const uint32_t n0 = (b.t0 ^ b.t1) ^ (b.t2 ^ k[0]);
    const uint32_t n1 = (b.t0 ^ b.t2) ^ (b.t3 ^ k[1]);
    const uint32_t n2 = (b.t0 ^ b.t1) ^ (b.t3 ^ k[2]);
    const uint32_t n3 = (b.t1 ^ b.t2) ^ (b.t3 ^ k[3]);
    b = yxsAriaBlock{n0, n1, n2, n3};
}

// Substitution layer of type 1 and the diffusion layer, then the next round key.
YX_ARIA_INLINE void RoundOdd(yxsAriaBlock& b, const uint32_t next[4])
{
    b.t0 = SubOdd(b.t0);
    b.t1 = SubOdd(b.t1);
    b.t2 = SubOdd(b.t2);
    b.t3 = SubOdd(b.t3);
    DiffuseWords(b.t0, b.t1, b.t2, b.t3);
    DiffuseBytes(b.t1, b.t2, b.t3);
    DiffuseWordsAddKey(b, next);
}

// Substitution layer of type 2 and the diffusion layer, then the next round key.
YX_ARIA_INLINE void RoundEven(yxsAriaBlock& b, const uint32_t next[4])
{
    b.t0 = SubEven(b.t0);
    b.t1 = SubEven(b.t1);
    b.t2 = SubEven(b.t2);
    b.t3 = SubEven(b.t3);
    DiffuseWords(b.t0, b.t1, b.t2, b.t3);
    DiffuseBytes(b.t3, b.t0, b.t1);
    DiffuseWordsAddKey(b, next);
}

// Substitution layer of type 2 alone, for the last round.
YX_ARIA_INLINE uint32_t SubLast(uint32_t t)
{
    return (uint32_t(ARIA_SB3.v[Byte(t, 0)]) << 24) | (uint32_t(ARIA_SB4.v[Byte(t, 1)]) << 16) |
           (uint32_t(ARIA_SB1.v[Byte(t, 2)]) << 8) | uint32_t(ARIA_SB2.v[Byte(t, 3)]);
}

YX_ARIA_INLINE void LastRound(yxsAriaBlock& b, const uint32_t k[4])
{
    b.t0 = SubLast(b.t0) ^ k[0];
    b.t1 = SubLast(b.t1) ^ k[1];
    b.t2 = SubLast(b.t2) ^ k[2];
    b.t3 = SubLast(b.t3) ^ k[3];
}

YX_ARIA_INLINE void AddKey(yxsAriaBlock& b, const uint32_t k[4])
{
    b.t0 ^= k[0];
    b.t1 ^= k[1];
    b.t2 ^= k[2];
    b.t3 ^= k[3];
}

using RoundKeys = const uint32_t (*)[4];

// All rounds of one block: key r is added at the end of round r (the first before round 1).
inline void CryptWords(yxsAriaBlock& b, int rounds, RoundKeys keys)
{
    AddKey(b, keys[0]);
    int r = 1;
    for (; r < rounds - 1; r += 2) {
        RoundOdd(b, keys[r]);
        RoundEven(b, keys[r + 1]);
    }
    RoundOdd(b, keys[r]);
    LastRound(b, keys[rounds]);
}

// Two independent blocks side by side, so that one's table loads overlap the other's.
inline void CryptWords2(yxsAriaBlock& a, yxsAriaBlock& b, int rounds, RoundKeys keys)
{
    AddKey(a, keys[0]);
    AddKey(b, keys[0]);
    int r = 1;
    for (; r < rounds - 1; r += 2) {
        RoundOdd(a, keys[r]);
        RoundOdd(b, keys[r]);
        RoundEven(a, keys[r + 1]);
        RoundEven(b, keys[r + 1]);
    }
    RoundOdd(a, keys[r]);
    RoundOdd(b, keys[r]);
    LastRound(a, keys[rounds]);
    LastRound(b, keys[rounds]);
}

YX_ARIA_INLINE yxsAriaBlock LoadBlock(const unsigned char* p)
{
    return yxsAriaBlock{_yxfLoadBe32(p), _yxfLoadBe32(p + 4), _yxfLoadBe32(p + 8), _yxfLoadBe32(p + 12)};
}

YX_ARIA_INLINE void StoreBlock(unsigned char* p, const yxsAriaBlock& b)
{
    _yxfStoreBe32(p, b.t0);
    _yxfStoreBe32(p + 4, b.t1);
    _yxfStoreBe32(p + 8, b.t2);
    _yxfStoreBe32(p + 12, b.t3);
}

YX_ARIA_INLINE void XorBlock(yxsAriaBlock& b, const yxsAriaBlock& c)
{
    b.t0 ^= c.t0;
    b.t1 ^= c.t1;
    b.t2 ^= c.t2;
    b.t3 ^= c.t3;
}

#undef YX_ARIA_INLINE

} // namespace

void RotXOR(const uint32_t value[4], unsigned int n, uint32_t target[4])
{
    const unsigned int words = (n / 32) % 4;
    const unsigned int bits = n % 32;
    for (unsigned int j = 0; j < 4; ++j) {
        const uint32_t high = value[(j + 4 - words) % 4];
        const uint32_t low = value[(j + 3 - words) % 4];
        target[j] ^= bits == 0 ? high : (high >> bits) | (low << (32 - bits));
    }
}

void DL(uint32_t value[4])
{
    for (int i = 0; i < 4; ++i) {
        const uint32_t t = value[i];
        value[i] = _yxfRotl32(t, 8) ^ _yxfRotl32(t, 16) ^ _yxfRotl32(t, 24);
    }
    DiffuseWords(value[0], value[1], value[2], value[3]);
    DiffuseBytes(value[1], value[2], value[3]);
    DiffuseWords(value[0], value[1], value[2], value[3]);
}

bool yxcCryptoImpl::AriaKeySetup(const unsigned char* key, uint32_t bits,
                                 uint32_t roundKeys[ARIA_MAX_ROUND_KEYS][4])
{
    const uint32_t* const* constants;
    switch (bits) {
    case 128:
        constants = KRK_128;
        break;
    case 192:
        constants = KRK_192;
        break;
    case 256:
        constants = KRK_256;
        break;
    default:
        return false;
    }
    uint32_t w[4][4];
    uint32_t kr[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        w[0][i] = _yxfLoadBe32(key + 4 * i);
    }
    for (uint32_t i = 0; i < (bits - 128) / 32; ++i) {
        kr[i] = _yxfLoadBe32(key + 16 + 4 * i);
    }
    // W1 = FO(W0, CK1) ^ KR, W2 = FE(W1, CK2) ^ W0, W3 = FO(W2, CK3) ^ W1.
    const uint32_t* feedback[3] = {kr, w[0], w[1]};
    for (int r = 0; r < 3; ++r) {
        yxsAriaBlock t{w[r][0], w[r][1], w[r][2], w[r][3]};
        AddKey(t, constants[r]);
        if (r == 1) {
            RoundEven(t, feedback[r]);
        } else {
            RoundOdd(t, feedback[r]);
        }
        w[r + 1][0] = t.t0;
        w[r + 1][1] = t.t1;
        w[r + 1][2] = t.t2;
        w[r + 1][3] = t.t3;
    }
    // ek(4g + i + 1) = W[i] ^ (W[i + 1] >>> kShift[g]); the 17th key continues the pattern.
    static const unsigned int kShift[5] = {19, 31, 128 - 61, 128 - 31, 128 - 19};
    for (int k = 0; k < ARIA_MAX_ROUND_KEYS; ++k) {
        const int i = k % 4;
        std::memcpy(roundKeys[k], w[i], sizeof roundKeys[k]);
        RotXOR(w[(i + 1) % 4], kShift[k / 4], roundKeys[k]);
    }
    yxfWipe(w, sizeof w);
    yxfWipe(kr, sizeof kr);
    return true;
}

void yxcCryptoImpl::AriaCrypt(const unsigned char in[16], int rounds,
                              const uint32_t roundKeys[ARIA_MAX_ROUND_KEYS][4], unsigned char out[16])
{
    yxsAriaBlock b = LoadBlock(in);
    CryptWords(b, rounds, roundKeys);
    StoreBlock(out, b);
}

bool yxcCryptoImpl::AriaSetupKey(const unsigned char* key, uint32_t bits)
{
    if (key == nullptr) {
        return false;
    }
    uint32_t enc[ARIA_MAX_ROUND_KEYS][4];
    // Other key lengths are refused and keep the previous key.
    if (!AriaKeySetup(key, bits, enc)) {
        return false;
    }
    const int rounds = static_cast<int>(bits / 32 + 8);
    std::memcpy(m_ariaEncKeys, enc, sizeof enc);
    std::memcpy(m_ariaDecKeys[0], enc[rounds], sizeof m_ariaDecKeys[0]);
    for (int i = 1; i < rounds; ++i) {
        std::memcpy(m_ariaDecKeys[i], enc[rounds - i], sizeof m_ariaDecKeys[i]);
        DL(m_ariaDecKeys[i]);
    }
    std::memcpy(m_ariaDecKeys[rounds], enc[0], sizeof m_ariaDecKeys[rounds]);
    yxfWipe(enc, sizeof enc);
    m_ariaBits = bits;
    m_ariaKeySet = true;
    return true;
}

bool yxcCryptoImpl::AriaEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                                    uint32_t dstCap)
{
    if (!m_ariaKeySet || src == nullptr || dst == nullptr || srcLen == 0) {
        return false;
    }
    const uint32_t outLen = AriaCalcDataLength(srcLen);
    // A length within 16 of 2^32 has no representable ciphertext length.
    if (outLen < srcLen || dstCap < outLen) {
        return false;
    }
    const unsigned char pad = static_cast<unsigned char>(outLen - srcLen);
    std::memset(dst, pad, dstCap);
    std::memcpy(dst, src, srcLen);
    const int rounds = static_cast<int>(m_ariaBits / 32 + 8);
    yxsAriaBlock chain = LoadBlock(IV);
    for (uint32_t off = 0; off < outLen; off += 16) {
        yxsAriaBlock b = LoadBlock(dst + off);
        XorBlock(b, chain);
        CryptWords(b, rounds, m_ariaEncKeys);
        StoreBlock(dst + off, b);
        chain = b;
    }
    return true;
}

bool yxcCryptoImpl::AriaDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                                    uint32_t& length)
{
    if (!m_ariaKeySet || dst == nullptr || src == nullptr || srcLen == 0 || length != srcLen ||
        srcLen % 16 != 0) {
        return false;
    }
    const int rounds = static_cast<int>(m_ariaBits / 32 + 8);
    yxsAriaBlock chain = LoadBlock(IV);
    uint32_t off = 0;
    for (; off + 32 <= srcLen; off += 32) {
        const yxsAriaBlock c0 = LoadBlock(src + off);
        const yxsAriaBlock c1 = LoadBlock(src + off + 16);
        yxsAriaBlock p0 = c0;
        yxsAriaBlock p1 = c1;
        CryptWords2(p0, p1, rounds, m_ariaDecKeys);
        XorBlock(p0, chain);
        XorBlock(p1, c0);
        StoreBlock(dst + off, p0);
        StoreBlock(dst + off + 16, p1);
        chain = c1;
    }
    if (off < srcLen) {
        yxsAriaBlock p = LoadBlock(src + off);
        CryptWords(p, rounds, m_ariaDecKeys);
        XorBlock(p, chain);
        StoreBlock(dst + off, p);
    }
    // Only the last byte is checked, as the format always did.
    const unsigned char pad = dst[srcLen - 1];
    if (pad == 0 || pad > 16) {
        return false;
    }
    std::memset(dst + srcLen - pad, 0, pad);
    length = srcLen - pad;
    return true;
}

} // namespace cmn
} // namespace yx
