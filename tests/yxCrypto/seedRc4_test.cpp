// SEED (RFC 4269 vectors, ECB against OpenSSL) and RC4 (against OpenSSL, keystream restarted on
// every call); both ciphers come from OpenSSL's legacy provider.
#include "cryptoTestUtil.h"
#include "yxCrypto/yxcCrypto.h"

using namespace yxtest;
using yx::cmn::yxcCrypto;

namespace {

// Checks the SEED and RC4 methods of yxcCrypto against published vectors and against OpenSSL's own
// EVP ciphers on random data. Every test runs in this fixture, whose SetUp stops the test when the
// legacy provider did not load, since both ciphers need it. A key must be set with SeedSetupKey or
// Rc4SetupKey before any encrypt or decrypt call. Failed calls return 0 or false and leave the
// output buffer as it was. RC4 encryption restarts its keystream on every call, so two calls with
// the same key and input give the same bytes.
class LegacyCiphers : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no cipher test runs without
    // the provider.
    void SetUp() override { ASSERT_TRUE(m_providers.Loaded()) << "OpenSSL legacy provider missing"; }

    // As a fixture member it exists for the whole of each test.
    LegacyProviders m_providers;
};

TEST_F(LegacyCiphers, SeedReproducesRfc4269Vectors)
{
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f",
         "5ebac6e0054e166819aff1cc6d346cdb"},
        {"000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
         "c11f22f20140505084483597e4370f43"},
        {"4706480851e61be85d74bfb3fd956185", "83a2f8a288641fb9a4e9a5cc2f131c7d",
         "ee54d13ebcae706d226bc3142cd40d4a"},
        {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7",
         "9b9b7bfcd1813cb95d0b3618f40f5122"},
    };
    for (const auto& c : cases) {
        const Bytes key = FromHex(c.key);
        const Bytes plain = FromHex(c.plain);
        yxcCrypto crypto;
        // The setup takes no length; every key here is 16 bytes, 32 hex digits.
        ASSERT_TRUE(crypto.SeedSetupKey(key.data()));
        Bytes out(16);
        // Encryption returns the number of bytes written, here one 16-byte block, while decryption
        // returns only a success flag.
        EXPECT_EQ(16u, crypto.SeedEncryptData(plain.data(), 16, out.data()));
        EXPECT_EQ(c.cipher, ToHex(out));
        Bytes back(16);
        EXPECT_TRUE(crypto.SeedDecryptData(out.data(), 16, back.data()));
        EXPECT_EQ(plain, back);
    }
}

TEST_F(LegacyCiphers, SeedRandomDataAgreesWithOpenSsl)
{
    // A fixed seed gives the same keys and lengths on every run, so a failure can be reproduced.
    std::mt19937 rng(31);
    for (int round = 0; round < 60; ++round) {
        const Bytes key = RandomBytes(rng, 16);
        // Lengths are whole blocks from 16 to 3200 bytes: rng() % 200 is 0..199, so 1 plus it is
        // 1..200 blocks; a remainder of 4, for example, gives 5 blocks or 80 bytes.
        const uint32_t length = 16u * (1 + rng() % 200);
        const Bytes plain = RandomBytes(rng, length);
        yxcCrypto crypto;
        ASSERT_TRUE(crypto.SeedSetupKey(key.data()));
        Bytes cipher(length);
        ASSERT_EQ(length, crypto.SeedEncryptData(plain.data(), length, cipher.data()));
        // ECB needs no IV, hence nullptr; comparing as hex prints a readable difference on
        // failure.
        ASSERT_EQ(ToHex(OsslCipher(EVP_seed_ecb(), key, nullptr, plain, true, false)), ToHex(cipher));
        // In place, as a block buffer allows.
        Bytes back = cipher;
        // Source and destination are one buffer, and the result must still be the original plain
        // text.
        ASSERT_TRUE(crypto.SeedDecryptData(back.data(), length, back.data()));
        EXPECT_EQ(plain, back);
    }
}

TEST_F(LegacyCiphers, SeedBadArguments)
{
    yxcCrypto crypto;
    const Bytes key(16, 9);
    const Bytes data(32, 1);
    Bytes out(32, 0xee);
    EXPECT_EQ(0u, crypto.SeedEncryptData(data.data(), 32, out.data())) << "no key yet";
    EXPECT_FALSE(crypto.SeedDecryptData(data.data(), 32, out.data())) << "no key yet";
    // A null key is refused and leaves the object without a key, as the next call shows.
    EXPECT_FALSE(crypto.SeedSetupKey(nullptr));
    EXPECT_EQ(0u, crypto.SeedEncryptData(data.data(), 32, out.data())) << "a refused setup sets no key";
    ASSERT_TRUE(crypto.SeedSetupKey(key.data()));
    EXPECT_EQ(0u, crypto.SeedEncryptData(nullptr, 32, out.data()));
    EXPECT_EQ(0u, crypto.SeedEncryptData(data.data(), 32, nullptr));
    // The length must be a positive multiple of 16: 0 and 20, one block plus 4 bytes, are both
    // refused.
    EXPECT_EQ(0u, crypto.SeedEncryptData(data.data(), 0, out.data()));
    EXPECT_EQ(0u, crypto.SeedEncryptData(data.data(), 20, out.data())) << "partial block";
    EXPECT_FALSE(crypto.SeedDecryptData(data.data(), 20, out.data())) << "partial block";
    EXPECT_FALSE(crypto.SeedDecryptData(nullptr, 16, out.data()));
    // out was filled with 0xee and every call above failed, so this shows none of them wrote to
    // it.
    EXPECT_EQ(Bytes(32, 0xee), out);
}

TEST_F(LegacyCiphers, Rc4RandomDataAgreesWithOpenSsl)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 60; ++round) {
        // Key lengths run over 1..128 bytes, the whole range the setup accepts; data lengths of
        // 1..20000 need not be block multiples.
        const Bytes key = RandomBytes(rng, 1 + rng() % 128);
        const uint32_t length = 1 + rng() % 20000;
        const Bytes plain = RandomBytes(rng, length);
        yxcCrypto crypto;
        ASSERT_TRUE(crypto.Rc4SetupKey(key.data(), static_cast<uint32_t>(key.size())));
        Bytes cipher(length);
        ASSERT_EQ(length, crypto.Rc4EncryptData(plain.data(), length, cipher.data()));
        ASSERT_EQ(ToHex(OsslCipher(EVP_rc4(), key, nullptr, plain, true, false)), ToHex(cipher))
            << "key " << key.size() << " bytes, length " << length;
        Bytes back(length);
        // Decryption applies the same keystream again, so the same key restores the plain text.
        ASSERT_TRUE(crypto.Rc4DecryptData(cipher.data(), length, back.data()));
        EXPECT_EQ(plain, back);
    }
}

TEST_F(LegacyCiphers, Rc4KeystreamRestartsOnEveryCall)
{
    const Bytes key = Text("Key");
    const Bytes abc = Text("abc");
    yxcCrypto crypto;
    ASSERT_TRUE(crypto.Rc4SetupKey(key.data(), 3));
    Bytes first(3);
    Bytes second(3);
    ASSERT_EQ(3u, crypto.Rc4EncryptData(abc.data(), 3, first.data()));
    ASSERT_EQ(3u, crypto.Rc4EncryptData(abc.data(), 3, second.data()));
    // A keystream carried over from the first call would make the second output differ.
    EXPECT_EQ(first, second);
    EXPECT_EQ(ToHex(OsslCipher(EVP_rc4(), key, nullptr, abc, true, false)), ToHex(first));
}

// Every overlap of source and destination gives what a copy of the source would.
TEST_F(LegacyCiphers, Rc4OverlappingBuffers)
{
    std::mt19937 rng(43);
    const Bytes key = RandomBytes(rng, 16);
    const Bytes plain = RandomBytes(rng, 100);
    yxcCrypto crypto;
    ASSERT_TRUE(crypto.Rc4SetupKey(key.data(), 16));
    Bytes expected(100);
    ASSERT_EQ(100u, crypto.Rc4EncryptData(plain.data(), 100, expected.data()));
    // The destination sits this far from the source: -7 writes ahead of it, 0 in place, and 1 and
    // 9 behind it, where a forward pass would overwrite source bytes before reading them.
    for (int shift : {-7, 0, 1, 9}) {
        Bytes buffer(120, 0);
        // With the source at 10 in 120 bytes, every shift fits: -7 starts at 3, and 9 ends at 119.
        const size_t srcAt = 10;
        std::copy(plain.begin(), plain.end(), buffer.begin() + srcAt);
        ASSERT_EQ(100u, crypto.Rc4EncryptData(buffer.data() + srcAt, 100, buffer.data() + srcAt + shift));
        EXPECT_EQ(expected, Bytes(buffer.begin() + srcAt + shift, buffer.begin() + srcAt + shift + 100))
            << "shift " << shift;
    }
}

TEST_F(LegacyCiphers, Rc4BadArguments)
{
    yxcCrypto crypto;
    const Bytes key(129, 5);
    const Bytes data(8, 1);
    Bytes out(8, 0xee);
    EXPECT_EQ(0u, crypto.Rc4EncryptData(data.data(), 8, out.data())) << "no key yet";
    EXPECT_FALSE(crypto.Rc4DecryptData(data.data(), 8, out.data())) << "no key yet";
    // A null key and the lengths 0 and 129 are each refused.
    EXPECT_FALSE(crypto.Rc4SetupKey(nullptr, 16));
    EXPECT_FALSE(crypto.Rc4SetupKey(key.data(), 0));
    EXPECT_FALSE(crypto.Rc4SetupKey(key.data(), 129));
    EXPECT_EQ(0u, crypto.Rc4EncryptData(data.data(), 8, out.data())) << "refused setups set no key";
    // 128 bytes is the longest key accepted; the vector holds 129 bytes so the case one past it
    // could be tried.
    EXPECT_TRUE(crypto.Rc4SetupKey(key.data(), 128));
    EXPECT_EQ(0u, crypto.Rc4EncryptData(nullptr, 8, out.data()));
    EXPECT_EQ(0u, crypto.Rc4EncryptData(data.data(), 8, nullptr));
    EXPECT_EQ(Bytes(8, 0xee), out);
}

} // namespace
