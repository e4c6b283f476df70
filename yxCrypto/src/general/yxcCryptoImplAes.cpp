// AES (FIPS-197) in ECB mode with zero fill. The table cores are the portable path; the AES
// instructions, when present, take the same round-key schedules and give the same results
// without the tables' data-dependent memory accesses.
#include "general/yxcCryptoImpl.h"

#include "general/yxAesCores.h"
#include "general/yxAesTables.h"
#include "general/yxBytes.h"
#include "general/yxCpuFeatures.h"
#include "yxCrypto/yxfWipe.h"

#include <cstring>

namespace yx {
namespace cmn {

namespace {

// Key expansion round constants, with the byte in the top position. A 128-bit key uses all ten (i
// from 4 to 40 gives index 0 to 9), a 192-bit key uses eight and a 256-bit key uses seven.
const uint32_t AES_RCON[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                               0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000};

// shift 24 gives the most significant byte, and 0 gives the least.
inline uint32_t B(uint32_t w, int shift)
{
    return (w >> shift) & 0xffu;
}

// Applies the S-box to each byte of the word and keeps every byte in its place.
inline uint32_t SubWord(uint32_t w)
{
    const auto& s = YX_AES_SBOX.v;
    return (uint32_t(s[B(w, 24)]) << 24) | (uint32_t(s[B(w, 16)]) << 16) | (uint32_t(s[B(w, 8)]) << 8) |
           uint32_t(s[B(w, 0)]);
}

// Applies InvMixColumns to one round-key word through four lookup tables, one per byte position.
inline uint32_t InvMixColumn(uint32_t w)
{
    const auto& m = YX_AES_TABLES.imc;
    return m[0].v[B(w, 24)] ^ m[1].v[B(w, 16)] ^ m[2].v[B(w, 8)] ^ m[3].v[B(w, 0)];
}

// A column of the last round: substituted bytes taken from four state words.
inline uint32_t LastColumn(const uint8_t* box, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (uint32_t(box[B(a, 24)]) << 24) | (uint32_t(box[B(b, 16)]) << 16) | (uint32_t(box[B(c, 8)]) << 8) |
           uint32_t(box[B(d, 0)]);
}

} // namespace

bool yxcCryptoImpl::AesSetupKey(const unsigned char* key, uint32_t bits)
{
    // Any other length returns before any schedule is written, so the previous key stays in use.
    if (key == nullptr || (bits != 128 && bits != 192 && bits != 256)) {
        return false;
    }
    // For a 128-bit key, nk = 4, rounds = 10 and words = 44.
    const int nk = static_cast<int>(bits / 32);
    const int rounds = nk + 6;
    const int words = 4 * (rounds + 1);
    uint32_t* ek = m_aesEncKeys;
    for (int i = 0; i < nk; ++i) {
        ek[i] = _yxfLoadBe32(key + 4 * i);
    }
    for (int i = nk; i < words; ++i) {
        uint32_t t = ek[i - 1];
        // The first word of each nk-word group takes the rotated and substituted previous word
        // plus a round constant; 256-bit keys (nk = 8) also substitute at word 4 of each group.
        if (i % nk == 0) {
            t = SubWord(_yxfRotl32(t, 8)) ^ AES_RCON[i / nk - 1];
        } else if (nk > 6 && i % nk == 4) {
            t = SubWord(t);
        }
        ek[i] = ek[i - nk] ^ t;
    }
    // Equivalent inverse cipher: round keys reversed, InvMixColumns on all but the outer two.
    uint32_t* dk = m_aesDecKeys;
    // Decryption round r uses encryption round rounds - r, so dk starts with the last encryption
    // round key.
    for (int r = 0; r <= rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t w = ek[4 * (rounds - r) + c];
            dk[4 * r + c] = (r == 0 || r == rounds) ? w : InvMixColumn(w);
        }
    }
    // The flag is set only after both schedules are complete.
    m_aesRounds = rounds;
    m_aesKeySet = true;
    return true;
}

void yxcCryptoImpl::AesEncryptDefaultBlock(const unsigned char in[16], unsigned char out[16]) const
{
    const auto& te = YX_AES_TABLES.te;
    const uint8_t* s = YX_AES_SBOX.v;
    const uint32_t* rk = m_aesEncKeys;
    uint32_t s0 = _yxfLoadBe32(in) ^ rk[0];
    uint32_t s1 = _yxfLoadBe32(in + 4) ^ rk[1];
    uint32_t s2 = _yxfLoadBe32(in + 8) ^ rk[2];
    uint32_t s3 = _yxfLoadBe32(in + 12) ^ rk[3];
    // rounds - 1 full rounds through the combined tables; the final round after the loop has no
    // MixColumns and uses the plain S-box.
    for (int r = 1; r < m_aesRounds; ++r) {
        rk += 4;
        // Each output column takes byte 0 of s0, byte 1 of s1, byte 2 of s2 and byte 3 of s3,
        // which performs ShiftRows inside the lookups.
        const uint32_t t0 =
            te[0].v[B(s0, 24)] ^ te[1].v[B(s1, 16)] ^ te[2].v[B(s2, 8)] ^ te[3].v[B(s3, 0)] ^ rk[0];
        const uint32_t t1 =
            te[0].v[B(s1, 24)] ^ te[1].v[B(s2, 16)] ^ te[2].v[B(s3, 8)] ^ te[3].v[B(s0, 0)] ^ rk[1];
        const uint32_t t2 =
            te[0].v[B(s2, 24)] ^ te[1].v[B(s3, 16)] ^ te[2].v[B(s0, 8)] ^ te[3].v[B(s1, 0)] ^ rk[2];
        const uint32_t t3 =
            te[0].v[B(s3, 24)] ^ te[1].v[B(s0, 16)] ^ te[2].v[B(s1, 8)] ^ te[3].v[B(s2, 0)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    _yxfStoreBe32(out, LastColumn(s, s0, s1, s2, s3) ^ rk[0]);
    _yxfStoreBe32(out + 4, LastColumn(s, s1, s2, s3, s0) ^ rk[1]);
    _yxfStoreBe32(out + 8, LastColumn(s, s2, s3, s0, s1) ^ rk[2]);
    _yxfStoreBe32(out + 12, LastColumn(s, s3, s0, s1, s2) ^ rk[3]);
}

void yxcCryptoImpl::AesDecryptDefaultBlock(const unsigned char in[16], unsigned char out[16]) const
{
    const auto& td = YX_AES_TABLES.td;
    const uint8_t* s = YX_AES_INV_SBOX.v;
    const uint32_t* rk = m_aesDecKeys;
    uint32_t s0 = _yxfLoadBe32(in) ^ rk[0];
    uint32_t s1 = _yxfLoadBe32(in + 4) ^ rk[1];
    uint32_t s2 = _yxfLoadBe32(in + 8) ^ rk[2];
    uint32_t s3 = _yxfLoadBe32(in + 12) ^ rk[3];
    for (int r = 1; r < m_aesRounds; ++r) {
        rk += 4;
        // Taking the bytes from s0, s3, s2, s1 moves rows the other way from encryption, as
        // InvShiftRows requires.
        const uint32_t t0 =
            td[0].v[B(s0, 24)] ^ td[1].v[B(s3, 16)] ^ td[2].v[B(s2, 8)] ^ td[3].v[B(s1, 0)] ^ rk[0];
        const uint32_t t1 =
            td[0].v[B(s1, 24)] ^ td[1].v[B(s0, 16)] ^ td[2].v[B(s3, 8)] ^ td[3].v[B(s2, 0)] ^ rk[1];
        const uint32_t t2 =
            td[0].v[B(s2, 24)] ^ td[1].v[B(s1, 16)] ^ td[2].v[B(s0, 8)] ^ td[3].v[B(s3, 0)] ^ rk[2];
        const uint32_t t3 =
            td[0].v[B(s3, 24)] ^ td[1].v[B(s2, 16)] ^ td[2].v[B(s1, 8)] ^ td[3].v[B(s0, 0)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    _yxfStoreBe32(out, LastColumn(s, s0, s3, s2, s1) ^ rk[0]);
    _yxfStoreBe32(out + 4, LastColumn(s, s1, s0, s3, s2) ^ rk[1]);
    _yxfStoreBe32(out + 8, LastColumn(s, s2, s1, s0, s3) ^ rk[2]);
    _yxfStoreBe32(out + 12, LastColumn(s, s3, s2, s1, s0) ^ rk[3]);
}

void yxcCryptoImpl::AesCryptBlocks(bool encrypt, const unsigned char* src, unsigned char* dst,
                                   size_t blocks) const
{
    // Checked on every call; both paths read the same m_aesEncKeys or m_aesDecKeys and
    // m_aesRounds.
    if (_yxfUseAesInstructions()) {
        if (encrypt) {
            _yxfAesEncryptBlocksNi(m_aesEncKeys, m_aesRounds, src, dst, blocks);
        } else {
            _yxfAesDecryptBlocksNi(m_aesDecKeys, m_aesRounds, src, dst, blocks);
        }
        return;
    }
    // Through a block buffer, so that source and destination may be the same buffer.
    unsigned char block[16];
    for (; blocks > 0; --blocks, src += 16, dst += 16) {
        if (encrypt) {
            AesEncryptDefaultBlock(src, block);
        } else {
            AesDecryptDefaultBlock(src, block);
        }
        std::memcpy(dst, block, sizeof block);
    }
    // The buffer holds the last processed block, so it is zeroed before return.
    yxfWipe(block, sizeof block);
}

bool yxcCryptoImpl::AesEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                                   uint32_t dstCap)
{
    // The dstCap % 16 test rejects any capacity that is not whole blocks, even one larger than
    // needed.
    if (!m_aesKeySet || srcLen == 0 || src == nullptr || dst == nullptr || dstCap % 16 != 0) {
        return false;
    }
    // For example, srcLen 20 gives outLen 32, whole = 1 and tail = 4; the last block is 4 source
    // bytes followed by 12 zeros.
    const uint32_t outLen = AesCalcDataLength(srcLen);
    // A length within 16 of 2^32 has no representable ciphertext length.
    if (outLen < srcLen || dstCap < outLen) {
        return false;
    }
    const uint32_t whole = srcLen / 16;
    const uint32_t tail = srcLen % 16;
    // The zero-filled last piece is read before any block is written, in case dst is src.
    unsigned char last[16] = {};
    // With tail 0 this copies nothing, and no extra block is written.
    std::memcpy(last, src + 16 * size_t(whole), tail);
    AesCryptBlocks(true, src, dst, whole);
    if (tail != 0) {
        AesCryptBlocks(true, last, dst + 16 * size_t(whole), 1);
    }
    yxfWipe(last, sizeof last);
    return true;
}

bool yxcCryptoImpl::AesDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                                   uint32_t& length)
{
    // No padding is removed, so length stays equal to srcLen.
    if (srcLen % 16 != 0 || !m_aesKeySet || srcLen == 0 || dst == nullptr || src == nullptr ||
        length != srcLen) {
        return false;
    }
    AesCryptBlocks(false, src, dst, srcLen / 16);
    return true;
}

} // namespace cmn
} // namespace yx
