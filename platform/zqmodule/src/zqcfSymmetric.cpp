// Mode 2: ARIA-256-CBC with PKCS#7 padding through OpenSSL.
#include "zqcfInternal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace zqcf {
namespace {

// ARIA block size; PKCS#7 padding always adds 1 to 16 bytes.
constexpr uint32_t kBlock = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Common argument checks of both directions; ZQCF_OK when the call may go ahead.
uint32_t CheckCall(const zqcf_module* self, uint64_t context, const zqcf_key_buffer* key, uint32_t mode,
                   const uint8_t* in, uint32_t inLen, const uint8_t* out, const uint32_t* outLen)
{
    if (!IsOpenContext(self, context)) {
        return ZQCF_E_CONTEXT;
    }
    // inLen > INT_MAX − 16 is refused so that inLen plus one block still fits the int lengths
    // passed to OpenSSL.
    if (key == nullptr || out == nullptr || outLen == nullptr || (in == nullptr && inLen != 0) ||
        inLen > INT_MAX - kBlock) {
        return ZQCF_E_ARGUMENT;
    }
    // Only a 32-byte key is accepted, and this is checked before the mode. A call with a bad key
    // and a bad mode therefore reports ZQCF_E_KEY.
    if (key->key_len != sizeof key->key) {
        return ZQCF_E_KEY;
    }
    if (mode != ZQCF_MODE_ARIA256_CBC) {
        return ZQCF_E_MODE;
    }
    return ZQCF_OK;
}

// Runs the whole cipher into work; produced receives the byte count.
bool Run(bool encrypt, const zqcf_key_buffer* key, const uint8_t* in, uint32_t inLen,
         std::vector<uint8_t>& work, int& produced)
{
    // work must hold inLen plus one block. Update writes n bytes, and Final writes the padding
    // block when encrypting or the last plaintext with the padding stripped when decrypting. Final
    // fails on bad padding or a wrong key.
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aria_256_cbc(), nullptr, key->key, key->iv, encrypt ? 1 : 0) != 1) {
        return false;
    }
    int n = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), work.data(), &n, in, static_cast<int>(inLen)) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), work.data() + n, &tail) != 1) {
        return false;
    }
    produced = n + tail;
    return true;
}

} // namespace

uint32_t EncryptSymmetric(zqcf_module* self, uint64_t context, zqcf_key_buffer* key, uint32_t mode,
                          uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen)
{
    Record("encrypt");
    const uint32_t status = CheckCall(self, context, key, mode, in, inLen, out, outLen);
    if (status != ZQCF_OK) {
        return status;
    }
    // For inLen 20 this gives (1+1)*16 = 32. For inLen 32 it gives 48, because a whole padding
    // block is added. For inLen 0 it gives 16.
    const uint32_t needed = (inLen / kBlock + 1) * kBlock;
    if (*outLen < needed) {
        return ZQCF_E_BUFFER;
    }
    // Encrypting into scratch first means out is written only when the whole call succeeds.
    std::vector<uint8_t> work(needed);
    int produced = 0;
    if (!Run(true, key, in, inLen, work, produced) || static_cast<uint32_t>(produced) != needed) {
        return ZQCF_E_CRYPTO;
    }
    std::memcpy(out, work.data(), needed);
    *outLen = needed;
    return ZQCF_OK;
}

uint32_t DecryptSymmetric(zqcf_module* self, uint64_t context, zqcf_key_buffer* key, uint32_t mode,
                          uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen)
{
    Record("decrypt");
    const uint32_t status = CheckCall(self, context, key, mode, in, inLen, out, outLen);
    if (status != ZQCF_OK) {
        return status;
    }
    // CBC ciphertext must be whole blocks, and empty input is refused.
    if (inLen == 0 || inLen % kBlock != 0) {
        return ZQCF_E_ARGUMENT;
    }
    // Decrypted into a scratch buffer so that nothing past the plaintext ever reaches the
    // caller's buffer, not even the padding.
    std::vector<uint8_t> work(static_cast<size_t>(inLen) + kBlock);
    int produced = 0;
    const bool ok = Run(false, key, in, inLen, work, produced);
    // A cipher failure takes precedence over a buffer failure, and out stays untouched unless the
    // result is ZQCF_OK. Example: 32 bytes of ciphertext whose padding is 4 bytes yields 28 bytes,
    // so a capacity of 27 gives ZQCF_E_BUFFER.
    uint32_t result = ZQCF_E_CRYPTO;
    if (ok) {
        result = ZQCF_E_BUFFER;
        if (static_cast<uint32_t>(produced) <= *outLen) {
            std::memcpy(out, work.data(), static_cast<size_t>(produced));
            *outLen = static_cast<uint32_t>(produced);
            result = ZQCF_OK;
        }
    }
    // The plaintext is wiped from scratch on every path, failures included.
    OPENSSL_cleanse(work.data(), work.size());
    return result;
}

} // namespace zqcf
