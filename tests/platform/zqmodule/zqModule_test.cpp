// The module stand-in on its own, loaded the way the product loads it, checked against the
// ARIA test vector of RFC 5794 and against OpenSSL's RSA-OAEP decryption.
#include "zqcf/zqcfModule.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// RFC 5794, A.3: ARIA-256 with key 00..1f.
const Bytes kRfcPlain = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                         0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
const Bytes kRfcCipher = {0xf9, 0x2b, 0xd7, 0xc7, 0x9f, 0xb7, 0x2e, 0x2f,
                          0x2b, 0x8f, 0x80, 0xc1, 0x97, 0x2d, 0x24, 0xfc};

class ZqModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_handle = dlopen(ZQCF_PATH, RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        void* symbol = dlsym(m_handle, "getCZq_cu");
        ASSERT_NE(symbol, nullptr);
        zqcf_entry_fn entry = nullptr;
        std::memcpy(&entry, &symbol, sizeof entry);
        m_module = entry();
        ASSERT_NE(m_module, nullptr);
        ASSERT_NE(m_module->ops, nullptr);
        m_ops = m_module->ops;
        ASSERT_EQ(m_ops->initialise(m_module, &m_context), ZQCF_OK);
        ASSERT_NE(m_context, 0u);
        m_key.key_len = 32;
        for (uint8_t i = 0; i < 32; ++i) {
            m_key.key[i] = i;
        }
    }
    void TearDown() override
    {
        if (m_context != 0) {
            EXPECT_EQ(m_ops->release(m_module, m_context), ZQCF_OK);
        }
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }

    uint32_t Encrypt(Bytes in, Bytes& out, uint32_t capacity, uint32_t mode = ZQCF_MODE_ARIA256_CBC)
    {
        out.assign(capacity, 0xA5);
        uint32_t length = capacity;
        const uint32_t rc = m_ops->encrypt(m_module, m_context, &m_key, mode, in.data(),
                                           static_cast<uint32_t>(in.size()), out.data(), &length);
        if (rc == ZQCF_OK) {
            out.resize(length);
        }
        return rc;
    }
    uint32_t Decrypt(Bytes in, Bytes& out, uint32_t capacity)
    {
        out.assign(capacity, 0xA5);
        uint32_t length = capacity;
        const uint32_t rc = m_ops->decrypt(m_module, m_context, &m_key, ZQCF_MODE_ARIA256_CBC, in.data(),
                                           static_cast<uint32_t>(in.size()), out.data(), &length);
        if (rc == ZQCF_OK) {
            // Nothing past the plaintext may have been touched.
            for (uint32_t i = length; i < capacity; ++i) {
                EXPECT_EQ(out[i], 0xA5) << "byte " << i;
            }
            out.resize(length);
        }
        return rc;
    }

    void* m_handle = nullptr;
    zqcf_module* m_module = nullptr;
    const zqcf_operations* m_ops = nullptr;
    uint64_t m_context = 0;
    zqcf_key_buffer m_key{};
};

TEST_F(ZqModule, EveryPositionIsCallableAndTheUnusedOnesFail)
{
    const zqcf_unsupported_fn unused[] = {m_ops->op0,  m_ops->op1,  m_ops->op4,  m_ops->op5,
                                          m_ops->op6,  m_ops->op7,  m_ops->op10, m_ops->op11,
                                          m_ops->op12, m_ops->op14, m_ops->op15};
    for (const zqcf_unsupported_fn op : unused) {
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op(m_module), static_cast<uint32_t>(ZQCF_E_UNSUPPORTED));
    }
    EXPECT_NE(m_ops->initialise, nullptr);
    EXPECT_NE(m_ops->release, nullptr);
    EXPECT_NE(m_ops->encrypt, nullptr);
    EXPECT_NE(m_ops->decrypt, nullptr);
    EXPECT_NE(m_ops->public_key_encrypt, nullptr);
}

TEST_F(ZqModule, ContextsAreDistinctAndUnknownHandlesFail)
{
    uint64_t second = 0;
    ASSERT_EQ(m_ops->initialise(m_module, &second), ZQCF_OK);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, m_context);
    EXPECT_EQ(m_ops->release(m_module, second), ZQCF_OK);
    EXPECT_EQ(m_ops->release(m_module, second), ZQCF_E_CONTEXT);
    EXPECT_EQ(m_ops->initialise(m_module, nullptr), ZQCF_E_ARGUMENT);

    Bytes out(32);
    uint32_t length = 32;
    EXPECT_EQ(m_ops->encrypt(m_module, second, &m_key, 2, out.data(), 1, out.data(), &length),
              static_cast<uint32_t>(ZQCF_E_CONTEXT));
    EXPECT_EQ(m_ops->encrypt(m_module, 0, &m_key, 2, out.data(), 1, out.data(), &length),
              static_cast<uint32_t>(ZQCF_E_CONTEXT));
    zqcf_module stranger{m_ops};
    EXPECT_EQ(m_ops->encrypt(&stranger, m_context, &m_key, 2, out.data(), 1, out.data(), &length),
              static_cast<uint32_t>(ZQCF_E_CONTEXT));
}

TEST_F(ZqModule, MatchesTheAriaTestVectorInCbcChain)
{
    // With a zero IV the first CBC block is the plain block cipher; feeding P xor C1 as the
    // second block makes the second ciphertext block the vector again.
    Bytes plain = kRfcPlain;
    for (size_t i = 0; i < 16; ++i) {
        plain.push_back(kRfcPlain[i] ^ kRfcCipher[i]);
    }
    Bytes cipher;
    ASSERT_EQ(Encrypt(plain, cipher, 48), ZQCF_OK);
    ASSERT_EQ(cipher.size(), 48u);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), kRfcCipher);
    EXPECT_EQ(Bytes(cipher.begin() + 16, cipher.begin() + 32), kRfcCipher);

    Bytes back;
    ASSERT_EQ(Decrypt(cipher, back, 48), ZQCF_OK);
    EXPECT_EQ(back, plain);
}

TEST_F(ZqModule, RoundTripsEveryLengthAroundTheBlockSize)
{
    for (uint8_t i = 0; i < 16; ++i) {
        m_key.iv[i] = static_cast<uint8_t>(0xF0 + i);
    }
    for (uint32_t n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u}) {
        Bytes plain(n);
        for (uint32_t i = 0; i < n; ++i) {
            plain[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        const uint32_t expected = (n + 16) & ~15u;
        Bytes cipher;
        ASSERT_EQ(Encrypt(plain, cipher, expected), ZQCF_OK) << n;
        EXPECT_EQ(cipher.size(), expected) << n;
        Bytes back;
        ASSERT_EQ(Decrypt(cipher, back, expected), ZQCF_OK) << n;
        EXPECT_EQ(back, plain) << n;
    }
}

TEST_F(ZqModule, RefusesBadSymmetricCalls)
{
    Bytes out;
    EXPECT_EQ(Encrypt(Bytes(16, 1), out, 31), static_cast<uint32_t>(ZQCF_E_BUFFER));
    EXPECT_EQ(Encrypt(Bytes(16, 1), out, 32, 1), static_cast<uint32_t>(ZQCF_E_MODE));
    EXPECT_EQ(Encrypt(Bytes(16, 1), out, 32, 0), static_cast<uint32_t>(ZQCF_E_MODE));
    m_key.key_len = 16;
    EXPECT_EQ(Encrypt(Bytes(16, 1), out, 32), static_cast<uint32_t>(ZQCF_E_KEY));
    m_key.key_len = 32;

    Bytes cipher;
    ASSERT_EQ(Encrypt(Bytes(20, 9), cipher, 32), ZQCF_OK);
    Bytes back;
    EXPECT_EQ(Decrypt(Bytes(cipher.begin(), cipher.begin() + 31), back, 32),
              static_cast<uint32_t>(ZQCF_E_ARGUMENT));
    EXPECT_EQ(Decrypt(Bytes(), back, 32), static_cast<uint32_t>(ZQCF_E_ARGUMENT));
    // 20 bytes of plaintext do not fit a capacity of 19.
    EXPECT_EQ(Decrypt(cipher, back, 19), static_cast<uint32_t>(ZQCF_E_BUFFER));
    // Another key gives garbage whose padding does not check out.
    m_key.key[0] ^= 1;
    EXPECT_EQ(Decrypt(cipher, back, 32), static_cast<uint32_t>(ZQCF_E_CRYPTO));

    uint32_t length = 32;
    EXPECT_EQ(m_ops->encrypt(m_module, m_context, nullptr, 2, cipher.data(), 1, cipher.data(), &length),
              static_cast<uint32_t>(ZQCF_E_ARGUMENT));
    EXPECT_EQ(m_ops->encrypt(m_module, m_context, &m_key, 2, nullptr, 1, cipher.data(), &length),
              static_cast<uint32_t>(ZQCF_E_ARGUMENT));
    EXPECT_EQ(m_ops->decrypt(m_module, m_context, &m_key, 2, cipher.data(), 32, cipher.data(), nullptr),
              static_cast<uint32_t>(ZQCF_E_ARGUMENT));
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

Bytes PublicDer(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    const int n = i2d_PUBKEY(key, &der);
    Bytes out(der, der + (n > 0 ? n : 0));
    OPENSSL_free(der);
    return out;
}

Bytes OaepDecrypt(EVP_PKEY* key, const Bytes& cipher)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
    size_t size = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &size, cipher.data(), cipher.size()) != 1) {
        return {};
    }
    Bytes out(size);
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &size, cipher.data(), cipher.size()) != 1) {
        return {};
    }
    out.resize(size);
    return out;
}

TEST_F(ZqModule, PublicKeyEncryptionIsOaepSha256OverBothInputs)
{
    Pkey rsa(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}));
    ASSERT_TRUE(rsa);
    Bytes der = PublicDer(rsa.get());
    zqcf_rsa_public_key key{der.data(), static_cast<uint32_t>(der.size())};

    Bytes first = {'s', 'e', 's', 's', 'i', 'o', 'n'};
    Bytes second = {'-', 'k', 'e', 'y'};
    Bytes out(256);
    uint32_t length = 256;
    ASSERT_EQ(m_ops->public_key_encrypt(m_module, m_context, &key, first.data(), 7, second.data(), 4,
                                        out.data(), &length),
              static_cast<uint32_t>(ZQCF_OK));
    ASSERT_EQ(length, 256u);
    EXPECT_EQ(OaepDecrypt(rsa.get(), out), (Bytes{'s', 'e', 's', 's', 'i', 'o', 'n', '-', 'k', 'e', 'y'}));

    // Either input may be empty.
    length = 256;
    ASSERT_EQ(m_ops->public_key_encrypt(m_module, m_context, &key, nullptr, 0, second.data(), 4, out.data(),
                                        &length),
              static_cast<uint32_t>(ZQCF_OK));
    EXPECT_EQ(OaepDecrypt(rsa.get(), out), second);

    length = 255;
    EXPECT_EQ(m_ops->public_key_encrypt(m_module, m_context, &key, first.data(), 7, nullptr, 0, out.data(),
                                        &length),
              static_cast<uint32_t>(ZQCF_E_BUFFER));
    // The key must be exactly one DER object.
    Bytes padded = der;
    padded.push_back(0);
    zqcf_rsa_public_key paddedKey{padded.data(), static_cast<uint32_t>(padded.size())};
    length = 256;
    EXPECT_EQ(m_ops->public_key_encrypt(m_module, m_context, &paddedKey, first.data(), 7, nullptr, 0,
                                        out.data(), &length),
              static_cast<uint32_t>(ZQCF_E_KEY));
    // More than OAEP-SHA256 can carry in a 2048-bit block (256 - 66 bytes).
    Bytes big(191, 1);
    length = 256;
    EXPECT_EQ(m_ops->public_key_encrypt(m_module, m_context, &key, big.data(), 191, nullptr, 0, out.data(),
                                        &length),
              static_cast<uint32_t>(ZQCF_E_CRYPTO));
}

TEST_F(ZqModule, PublicKeyEncryptionRefusesKeysThatAreNotRsa)
{
    Pkey ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    ASSERT_TRUE(ec);
    Bytes ecDer = PublicDer(ec.get());
    Bytes garbage = {0x30, 0x03, 0x02, 0x01, 0x01};
    Bytes in = {1, 2, 3};
    Bytes out(512);
    struct Case {
        const char* name;
        const uint8_t* der;
        uint32_t len;
    };
    const Case cases[] = {
        {"EC key", ecDer.data(), static_cast<uint32_t>(ecDer.size())},
        {"garbled DER", garbage.data(), static_cast<uint32_t>(garbage.size())},
        {"no bytes", nullptr, 0},
        {"truncated DER", ecDer.data(), static_cast<uint32_t>(ecDer.size() - 1)},
    };
    for (const Case& c : cases) {
        zqcf_rsa_public_key key{c.der, c.len};
        uint32_t length = 512;
        EXPECT_EQ(m_ops->public_key_encrypt(m_module, m_context, &key, in.data(), 3, nullptr, 0, out.data(),
                                            &length),
                  static_cast<uint32_t>(ZQCF_E_KEY))
            << c.name;
    }
}

} // namespace
