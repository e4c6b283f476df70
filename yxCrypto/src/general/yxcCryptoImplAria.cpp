// ARIA (RFC 5794) in CBC mode with PKCS#7 padding. The rounds work on four big-endian words:
// table lookups merge the substitution with the in-word part of the diffusion layer, and the
// rest of the layer is word XORs and byte moves.
#include "general/yxcCryptoImpl.h"

#include "general/yxAriaDef.h"
#include "general/yxBytes.h"
#include "general/yxWipe.h"

#include <cstring>

namespace yx {
namespace cmn {

namespace {

const unsigned char IV[16] = {YX_ARIA_IV_BYTES};

inline uint32_t Byte(uint32_t word, int index)
{
    return (word >> (24 - 8 * index)) & 0xffu;
}

inline void DiffuseWords(uint32_t& t0, uint32_t& t1, uint32_t& t2, uint32_t& t3)
{
    t1 ^= t2;
    t2 ^= t3;
    t0 ^= t1;
    t3 ^= t1;
    t2 ^= t0;
    t1 ^= t2;
}

// Byte moves of the diffusion layer: swap the bytes of each half of a, swap the halves of b,
// reverse c.
inline void DiffuseBytes(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a = ((a << 8) & 0xff00ff00u) ^ ((a >> 8) & 0x00ff00ffu);
    b = _yxfRotr32(b, 16);
    c = __builtin_bswap32(c);
}

inline uint32_t SubOdd(uint32_t t)
{
    return ARIA_S1.v[Byte(t, 0)] ^ ARIA_S2.v[Byte(t, 1)] ^ ARIA_X1.v[Byte(t, 2)] ^ ARIA_X2.v[Byte(t, 3)];
}

inline uint32_t SubEven(uint32_t t)
{
    return ARIA_X1.v[Byte(t, 0)] ^ ARIA_X2.v[Byte(t, 1)] ^ ARIA_S1.v[Byte(t, 2)] ^ ARIA_S2.v[Byte(t, 3)];
}

// Substitution layer of type 1 followed by the diffusion layer.
inline void RoundOdd(uint32_t t[4])
{
    t[0] = SubOdd(t[0]);
    t[1] = SubOdd(t[1]);
    t[2] = SubOdd(t[2]);
    t[3] = SubOdd(t[3]);
    DiffuseWords(t[0], t[1], t[2], t[3]);
    DiffuseBytes(t[1], t[2], t[3]);
    DiffuseWords(t[0], t[1], t[2], t[3]);
}

// Substitution layer of type 2 followed by the diffusion layer.
inline void RoundEven(uint32_t t[4])
{
    t[0] = SubEven(t[0]);
    t[1] = SubEven(t[1]);
    t[2] = SubEven(t[2]);
    t[3] = SubEven(t[3]);
    DiffuseWords(t[0], t[1], t[2], t[3]);
    DiffuseBytes(t[3], t[0], t[1]);
    DiffuseWords(t[0], t[1], t[2], t[3]);
}

// Substitution layer of type 2 alone, for the last round.
inline uint32_t SubLast(uint32_t t)
{
    return (uint32_t(ARIA_SB3.v[Byte(t, 0)]) << 24) | (uint32_t(ARIA_SB4.v[Byte(t, 1)]) << 16) |
           (uint32_t(ARIA_SB1.v[Byte(t, 2)]) << 8) | uint32_t(ARIA_SB2.v[Byte(t, 3)]);
}

inline void Xor4(uint32_t t[4], const uint32_t k[4])
{
    t[0] ^= k[0];
    t[1] ^= k[1];
    t[2] ^= k[2];
    t[3] ^= k[3];
}

using RoundKeys = const uint32_t (*)[4];

// All rounds on a block held as four words.
inline void CryptWords(uint32_t t[4], int rounds, RoundKeys keys)
{
    int r = 0;
    for (; r < rounds - 2; r += 2) {
        Xor4(t, keys[r]);
        RoundOdd(t);
        Xor4(t, keys[r + 1]);
        RoundEven(t);
    }
    Xor4(t, keys[r]);
    RoundOdd(t);
    Xor4(t, keys[r + 1]);
    for (int i = 0; i < 4; ++i) {
        t[i] = SubLast(t[i]) ^ keys[rounds][i];
    }
}

// Two independent blocks side by side, so that one's table loads overlap the other's.
inline void CryptWords2(uint32_t t[4], uint32_t u[4], int rounds, RoundKeys keys)
{
    int r = 0;
    for (; r < rounds - 2; r += 2) {
        Xor4(t, keys[r]);
        Xor4(u, keys[r]);
        RoundOdd(t);
        RoundOdd(u);
        Xor4(t, keys[r + 1]);
        Xor4(u, keys[r + 1]);
        RoundEven(t);
        RoundEven(u);
    }
    Xor4(t, keys[r]);
    Xor4(u, keys[r]);
    RoundOdd(t);
    RoundOdd(u);
    Xor4(t, keys[r + 1]);
    Xor4(u, keys[r + 1]);
    for (int i = 0; i < 4; ++i) {
        t[i] = SubLast(t[i]) ^ keys[rounds][i];
        u[i] = SubLast(u[i]) ^ keys[rounds][i];
    }
}

inline void LoadWords(const unsigned char* p, uint32_t t[4])
{
    for (int i = 0; i < 4; ++i) {
        t[i] = _yxfLoadBe32(p + 4 * i);
    }
}

inline void StoreWords(unsigned char* p, const uint32_t t[4])
{
    for (int i = 0; i < 4; ++i) {
        _yxfStoreBe32(p + 4 * i, t[i]);
    }
}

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
        uint32_t t[4];
        std::memcpy(t, w[r], sizeof t);
        Xor4(t, constants[r]);
        if (r == 1) {
            RoundEven(t);
        } else {
            RoundOdd(t);
        }
        Xor4(t, feedback[r]);
        std::memcpy(w[r + 1], t, sizeof t);
    }
    // ek(4g + i + 1) = W[i] ^ (W[i + 1] >>> shift[g]); the 17th key continues the pattern.
    static const unsigned int shift[5] = {19, 31, 128 - 61, 128 - 31, 128 - 19};
    for (int k = 0; k < ARIA_MAX_ROUND_KEYS; ++k) {
        const int i = k % 4;
        std::memcpy(roundKeys[k], w[i], sizeof roundKeys[k]);
        RotXOR(w[(i + 1) % 4], shift[k / 4], roundKeys[k]);
    }
    _yxfWipe(w, sizeof w);
    _yxfWipe(kr, sizeof kr);
    return true;
}

void yxcCryptoImpl::AriaCrypt(const unsigned char in[16], int rounds,
                              const uint32_t roundKeys[ARIA_MAX_ROUND_KEYS][4], unsigned char out[16])
{
    uint32_t t[4];
    LoadWords(in, t);
    CryptWords(t, rounds, roundKeys);
    StoreWords(out, t);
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
    _yxfWipe(enc, sizeof enc);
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
    uint32_t chain[4];
    LoadWords(IV, chain);
    for (uint32_t off = 0; off < outLen; off += 16) {
        uint32_t t[4];
        LoadWords(dst + off, t);
        Xor4(t, chain);
        CryptWords(t, rounds, m_ariaEncKeys);
        StoreWords(dst + off, t);
        std::memcpy(chain, t, sizeof chain);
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
    uint32_t chain[4];
    LoadWords(IV, chain);
    uint32_t off = 0;
    for (; off + 32 <= srcLen; off += 32) {
        uint32_t t[4];
        uint32_t u[4];
        LoadWords(src + off, t);
        LoadWords(src + off + 16, u);
        CryptWords2(t, u, rounds, m_ariaDecKeys);
        Xor4(t, chain);
        LoadWords(src + off, chain);
        Xor4(u, chain);
        LoadWords(src + off + 16, chain);
        StoreWords(dst + off, t);
        StoreWords(dst + off + 16, u);
    }
    if (off < srcLen) {
        uint32_t t[4];
        LoadWords(src + off, t);
        CryptWords(t, rounds, m_ariaDecKeys);
        Xor4(t, chain);
        StoreWords(dst + off, t);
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
