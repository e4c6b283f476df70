// The product's cipher for its own encrypted files. The cipher itself runs in the vendor's
// module, reached through the module manager; an encrypted file is the module's ciphertext of
// the plaintext and nothing else.
#pragma once

#include "yxCore/yxfCore.h"
#include "yxcZqCryptoManager.h"

#include <cstdint>
#include <vector>

class kelcCrypto {
public:
    // Uses the manager instance that already exists, if any; never loads a module.
    kelcCrypto();
    // Uses manager (not owned; may be none, and then every cipher operation fails).
    explicit kelcCrypto(yxcZqCryptoManager* manager);
    // Wipes the key buffer.
    ~kelcCrypto();

    kelcCrypto(const kelcCrypto&) = delete;
    kelcCrypto& operator=(const kelcCrypto&) = delete;

    // Product master key and initialisation vector.
    void CreateAriaKey();
    // The second key with an initialisation vector from hexIv (at most 32 hexadecimal digits;
    // anything the conversion refuses leaves the vector zero).
    void CreateAriaKeyWBLT(const char* hexIv);

    bool EncryptFile(const yx::cmn::yxString& src, const yx::cmn::yxString& dst);
    // True exactly when the module decrypted; a destination that cannot be written does not
    // change that.
    bool DecryptFile(const yx::cmn::yxString& src, const yx::cmn::yxString& dst);
    // The plaintext up to its first zero byte.
    bool DecryptFileToString(const yx::cmn::yxString& path, yx::cmn::yxString& out);
    // *out is a new[] buffer the caller owns whenever it was stored, also on a false result.
    bool DecryptFileToData(const yx::cmn::yxString& path, uint8_t** out, uint32_t& outLen);
    // outLen: capacity on entry, plaintext length on return.
    bool DecryptData(const uint8_t* in, uint32_t len, uint8_t* out, uint32_t& outLen);
    // The same without a copy of the input: in is the caller's to spend (the module's input is
    // not declared read-only), for a caller that drops it afterwards anyway.
    bool DecryptSpent(std::vector<uint8_t>& in, uint8_t* out, uint32_t& outLen);
    // True once the destination opened, whatever the write reported.
    bool EncryptStringToFile(const yx::cmn::yxString& text, const yx::cmn::yxString& path);
    // outLen: capacity on entry (size it with GetEncryptCalcDataLen), ciphertext length on return.
    bool EncryptString(const yx::cmn::yxString& text, uint8_t* out, uint32_t& outLen);
    // Ciphertext capacity for n plaintext bytes: the next multiple of 16 above n.
    uint32_t GetEncryptCalcDataLen(uint32_t n) const;

    // 0 success, 12 key not accepted (128, 192 or 256 bits), 13 decryption failed.
    static uint32_t AesDecryptString(const yx::cmn::yxString& hexKey, const yx::cmn::yxString& hexData,
                                     yx::cmn::yxString& out);
    // Lower-case hex text of the ciphertext under the second key, or "" on any failure.
    static yx::cmn::yxString AriaEncryptWBLT(const char* hexIv, uint8_t* data, uint32_t len);

private:
    _tag_sk_key_buffer m_KeyBuffer;
    ARIA_OP_MODE m_Mode;
    yxcZqCryptoManager* m_pManager;
};
