// Implementation of yxcCrypto: the key state of each cipher and the framing of its data calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx {
namespace cmn {

// Holds one key state per cipher. Each successful Setup call overwrites only its own cipher's
// state and sets its flag, and the matching data calls refuse to run until that flag is set.
// Copying is deleted, so the key schedules the destructor wipes are not duplicated by copying the
// object.
class yxcCryptoImpl {
public:
    yxcCryptoImpl();
    virtual ~yxcCryptoImpl();

    yxcCryptoImpl(const yxcCryptoImpl&) = delete;
    yxcCryptoImpl& operator=(const yxcCryptoImpl&) = delete;

    // Rounds up to a whole number of 16-byte blocks, and 0 stays 0.
    uint32_t CalcDataLength(uint32_t length) const;

    // Like CalcDataLength, but it adds a full block when the length is already aligned.
    uint32_t AriaCalcDataLength(uint32_t length) const;
    bool AriaSetupKey(const unsigned char* key, uint32_t bits);
    // dstCap must be at least AriaCalcDataLength(srcLen); every byte of dst up to dstCap is first
    // filled with the padding value.
    bool AriaEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t dstCap);
    // On entry length must equal srcLen; on success it becomes the plaintext length with the
    // padding stripped, and the padding bytes in dst are zeroed.
    bool AriaDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& length);

    uint32_t AesCalcDataLength(uint32_t length) const;
    bool AesSetupKey(const unsigned char* key, uint32_t bits);
    // dstCap must be a multiple of 16 and at least AesCalcDataLength(srcLen); the last partial
    // block is zero-filled, not padded.
    bool AesEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t dstCap);
    // length must equal srcLen and is left as is, so any zero fill from encryption stays in the
    // output.
    bool AesDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& length);

    bool SeedSetupKey(const unsigned char* key);
    uint32_t SeedEncryptData(const unsigned char* src, uint32_t length, unsigned char* dst);
    bool SeedDecryptData(const unsigned char* src, uint32_t length, unsigned char* dst);

    bool Rc4SetupKey(const unsigned char* key, uint32_t length);
    uint32_t Rc4EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst);
    bool Rc4DecryptData(const unsigned char* src, uint32_t length, unsigned char* dst);

    // The count includes a terminating NUL.
    uint32_t Base64CalcDataLength(uint32_t length) const;
    uint32_t Base64EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst);
    // text is read up to its NUL; bound caps how many bytes go to dst.
    bool Base64DecryptData(const char* text, uint32_t bound, unsigned char* dst, uint32_t& outLen);

private:
    // A 256-bit key has 256/32 + 8 = 16 rounds and so needs 17 round keys.
    static constexpr int ARIA_MAX_ROUND_KEYS = 17;
    // A 256-bit key has 14 rounds, and 14 + 1 round keys of four words each.
    static constexpr int AES_MAX_ROUND_KEYS = 15;

    // Encryption round keys of an ARIA key of `bits` bits; false for an unsupported length.
    static bool AriaKeySetup(const unsigned char* key, uint32_t bits,
                             uint32_t roundKeys[ARIA_MAX_ROUND_KEYS][4]);
    // One block either way: `rounds` rounds with the given schedule.
    static void AriaCrypt(const unsigned char in[16], int rounds,
                          const uint32_t roundKeys[ARIA_MAX_ROUND_KEYS][4], unsigned char out[16]);

    void AesEncryptDefaultBlock(const unsigned char in[16], unsigned char out[16]) const;
    void AesDecryptDefaultBlock(const unsigned char in[16], unsigned char out[16]) const;
    // Whole blocks through the AES instructions when the CPU has them, else the tables.
    void AesCryptBlocks(bool encrypt, const unsigned char* src, unsigned char* dst, size_t blocks) const;

    static void SeedRoundKey(const unsigned char key[16], uint32_t roundKeys[32]);
    void SeedEncrypt(unsigned char block[16]) const;
    void SeedDecrypt(unsigned char block[16]) const;

    // Used by both directions, since XOR with the keystream is its own inverse.
    bool Rc4Crypt(const unsigned char* src, uint32_t length, unsigned char* dst) const;

    bool m_ariaKeySet;
    // Sets the round count bits / 32 + 8: 12, 14 or 16.
    uint32_t m_ariaBits;
    uint32_t m_ariaEncKeys[ARIA_MAX_ROUND_KEYS][4];
    uint32_t m_ariaDecKeys[ARIA_MAX_ROUND_KEYS][4];

    bool m_aesKeySet;
    // 10, 12 or 14, from nk + 6 in AesSetupKey.
    int m_aesRounds;
    uint32_t m_aesEncKeys[AES_MAX_ROUND_KEYS * 4];
    uint32_t m_aesDecKeys[AES_MAX_ROUND_KEYS * 4];

    bool m_seedKeySet;
    uint32_t m_seedKeys[32];

    bool m_rc4KeySet;
    // Between 1 and sizeof m_rc4Key, as Rc4SetupKey enforces.
    uint32_t m_rc4KeyLength;
    unsigned char m_rc4Key[128];
};

} // namespace cmn
} // namespace yx
