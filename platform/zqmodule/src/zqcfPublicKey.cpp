// Position 13: RSA-OAEP with SHA-256 over the two inputs concatenated.
#include "zqcfInternal.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace zqcf {
namespace {

// These deleters let the unique_ptr holders below free the parsed key and its context on every
// early return.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// Bound on the DER key; a 16384-bit RSA key is far below it.
constexpr uint32_t kMaxKeyDer = 8192;

} // namespace

uint32_t EncryptPublicKey(zqcf_module* self, uint64_t context, zqcf_rsa_public_key* key, uint8_t* in1,
                          uint32_t len1, uint8_t* in2, uint32_t len2, uint8_t* out, uint32_t* outLen)
{
    Record("public_key_encrypt");
    if (!IsOpenContext(self, context)) {
        return ZQCF_E_CONTEXT;
    }
    // A null input pointer is accepted only with a zero length. The limits len1 ≤ INT_MAX and len2
    // ≤ INT_MAX − len1 keep the combined message length within int range, so the sum cannot wrap.
    if (key == nullptr || out == nullptr || outLen == nullptr || (in1 == nullptr && len1 != 0) ||
        (in2 == nullptr && len2 != 0) || len1 > INT_MAX || len2 > INT_MAX - len1) {
        return ZQCF_E_ARGUMENT;
    }
    if (key->der == nullptr || key->der_len == 0 || key->der_len > kMaxKeyDer) {
        return ZQCF_E_KEY;
    }
    const unsigned char* p = key->der;
    // d2i_PUBKEY moves p past the bytes it parsed. The next check therefore rejects trailing data
    // after the DER, as well as any key that is not RSA.
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(d2i_PUBKEY(nullptr, &p, static_cast<long>(key->der_len)));
    if (!pkey || p != key->der + key->der_len || EVP_PKEY_get_base_id(pkey.get()) != EVP_PKEY_RSA) {
        return ZQCF_E_KEY;
    }
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    // The padding and digest settings come after EVP_PKEY_encrypt_init, which readies the context
    // for encryption. Any failure here is reported as a cipher failure, not a key failure.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha256()) != 1) {
        return ZQCF_E_CRYPTO;
    }
    // Skipping empty parts keeps a null in1 or in2 with zero length from ever reaching memcpy.
    std::vector<uint8_t> message(static_cast<size_t>(len1) + len2);
    if (len1 != 0) {
        std::memcpy(message.data(), in1, len1);
    }
    if (len2 != 0) {
        std::memcpy(message.data() + len1, in2, len2);
    }
    size_t size = 0;
    // Calling with a null output only asks for the ciphertext size, which is the modulus size (256
    // for a 2048-bit key), so the capacity can be checked before anything is written.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, message.data(), message.size()) != 1) {
        return ZQCF_E_CRYPTO;
    }
    if (size > *outLen) {
        return ZQCF_E_BUFFER;
    }
    // A message longer than the modulus size minus 66 bytes (190 for a 2048-bit key) cannot be
    // OAEP-padded and ends here as ZQCF_E_CRYPTO.
    if (EVP_PKEY_encrypt(ctx.get(), out, &size, message.data(), message.size()) != 1) {
        return ZQCF_E_CRYPTO;
    }
    *outLen = static_cast<uint32_t>(size);
    return ZQCF_OK;
}

} // namespace zqcf
