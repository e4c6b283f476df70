// Symmetric ciphers and encodings over caller buffers: ARIA-CBC with PKCS#7 padding, AES-ECB
// with zero fill, SEED-ECB, RC4 and Base64, with the length calculations that size buffers.
#pragma once

#include <cstdint>

namespace yx {
namespace cmn {

class yxcCryptoImpl;

// One object keeps independent ARIA, AES, SEED and RC4 keys. A key stays in force until the
// next successful setup of the same cipher; a failed setup keeps the previous one. Data
// operations of a cipher without a key fail. Failed calls write nothing to the destination,
// except that a failed ARIA padding check leaves the raw decrypted text there.
class yxcCrypto {
public:
    yxcCrypto();
    ~yxcCrypto();

    yxcCrypto(const yxcCrypto&) = delete;
    yxcCrypto& operator=(const yxcCrypto&) = delete;

    // Length rounded up to a multiple of 16.
    uint32_t CalcDataLength(uint32_t length) const;

    // Ciphertext length of ARIA: the length plus 1 to 16 padding bytes.
    uint32_t AriaCalcDataLength(uint32_t length) const;
    // 128, 192 or 256 bits; other lengths fail and keep the previous key.
    bool AriaSetupKey(const unsigned char* key, uint32_t bits);
    // Source and destination must not overlap. Capacity beyond the ciphertext is filled with
    // the padding value.
    bool AriaEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t dstCap);
    // length: in, must equal srcLen; out, the plaintext length.
    bool AriaDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& length);

    uint32_t AesCalcDataLength(uint32_t length) const;
    // 128, 192 or 256 bits; other lengths fail and keep the previous key.
    bool AesSetupKey(const unsigned char* key, uint32_t bits);
    // dstCap must be a multiple of 16 and hold AesCalcDataLength(srcLen) bytes.
    bool AesEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t dstCap);
    // length must equal srcLen; it is not changed. The zero fill stays in the plaintext.
    bool AesDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& length);

    bool SeedSetupKey(const unsigned char* key); // 16 bytes
    // ECB over whole blocks: a length that is not a multiple of 16 fails.
    uint32_t SeedEncryptData(const unsigned char* src, uint32_t length, unsigned char* dst);
    bool SeedDecryptData(const unsigned char* src, uint32_t length, unsigned char* dst);

    bool Rc4SetupKey(const unsigned char* key, uint32_t length); // 1 to 128 bytes
    // The keystream restarts at every call.
    uint32_t Rc4EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst);
    bool Rc4DecryptData(const unsigned char* src, uint32_t length, unsigned char* dst);

    // Text length plus the terminating NUL.
    uint32_t Base64CalcDataLength(uint32_t length) const;
    // Writes the text and a NUL; returns Base64CalcDataLength(length), 0 on failure.
    uint32_t Base64EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst);
    // Skips every byte outside the alphabet; stores at most bound bytes.
    bool Base64DecryptData(const char* text, uint32_t bound, unsigned char* dst, uint32_t& outLen);

private:
    yxcCryptoImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
