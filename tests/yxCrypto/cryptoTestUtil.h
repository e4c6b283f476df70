// Shared helpers of the hash and cipher tests: hexadecimal literals, seeded random data,
// OpenSSL as the reference, and a fixture that runs a test on both core paths.
#pragma once

#include "general/yxCpuFeatures.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace yxtest {

using Bytes = std::vector<unsigned char>;

inline Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline std::string ToHex(const unsigned char* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

inline std::string ToHex(const Bytes& data)
{
    return ToHex(data.data(), data.size());
}

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes RandomBytes(std::mt19937& rng, size_t length)
{
    Bytes out(length);
    for (auto& b : out) {
        b = static_cast<unsigned char>(rng());
    }
    return out;
}

inline Bytes OsslDigest(const EVP_MD* md, const Bytes& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(1, EVP_Digest(data.data(), data.size(), out, &length, md, nullptr));
    return Bytes(out, out + length);
}

// One-shot cipher run through OpenSSL; padding on or off.
inline Bytes OsslCipher(const EVP_CIPHER* cipher, const Bytes& key, const unsigned char* iv,
                        const Bytes& data, bool encrypt, bool padding)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 32);
    int length = 0;
    int total = 0;
    bool ok = ctx != nullptr &&
              EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, out.data(), &length, data.data(), static_cast<int>(data.size())) == 1;
    total = length;
    ok = ok && EVP_CipherFinal_ex(ctx, out.data() + total, &length) == 1;
    total += length;
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_TRUE(ok) << "OpenSSL refused the reference computation";
    out.resize(ok ? static_cast<size_t>(total) : 0);
    return out;
}

// SEED and RC4 live in OpenSSL 3's legacy provider; loading it by name unloads the default
// one, so both are loaded, and unloaded again so that leak checks stay quiet.
class LegacyProviders {
public:
    LegacyProviders()
        : m_legacy(OSSL_PROVIDER_load(nullptr, "legacy")), m_default(OSSL_PROVIDER_load(nullptr, "default"))
    {
    }
    ~LegacyProviders()
    {
        if (m_legacy != nullptr) {
            OSSL_PROVIDER_unload(m_legacy);
        }
        if (m_default != nullptr) {
            OSSL_PROVIDER_unload(m_default);
        }
    }
    LegacyProviders(const LegacyProviders&) = delete;
    LegacyProviders& operator=(const LegacyProviders&) = delete;
    bool Loaded() const { return m_legacy != nullptr && m_default != nullptr; }

private:
    OSSL_PROVIDER* m_legacy;
    OSSL_PROVIDER* m_default;
};

// Runs each test once with the CPU's SHA/AES instructions allowed and once on the portable
// cores only.
class CorePaths : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { yx::cmn::_yxfEnableCpuInstructions(GetParam()); }
    void TearDown() override { yx::cmn::_yxfEnableCpuInstructions(true); }
};

inline std::string CorePathName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Instructions" : "Portable";
}

} // namespace yxtest
