// AES: FIPS-197 Appendix C vectors, ECB with zero fill against OpenSSL on both the AES
// instructions and the table cores, and the framing rules.
#include "cryptoTestUtil.h"
#include "yxCrypto/yxcCrypto.h"

using namespace yxtest;
using yx::cmn::yxcCrypto;

namespace {

// Maps a key length in bytes to the matching OpenSSL ECB cipher; any length other than 16 or 24
// selects AES-256.
const EVP_CIPHER* AesEcbCipher(size_t keyBytes)
{
    return keyBytes == 16 ? EVP_aes_128_ecb() : keyBytes == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
}

class AesEcb : public CorePaths {};

// Each key is bytes 00, 01, 02 and so on, of the given length. AesSetupKey takes the length in
// bits, and decryption reports the plain length it wrote through its last argument.
TEST_P(AesEcb, ReproducesFips197AppendixC)
{
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    const struct {
        size_t keyBytes;
        const char* cipher;
    } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                 {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                 {32, "8ea2b7ca516745bfeafc49904b496089"}};
    for (const auto& c : cases) {
        Bytes key(c.keyBytes);
        for (size_t i = 0; i < key.size(); ++i) {
            key[i] = static_cast<unsigned char>(i);
        }
        yxcCrypto crypto;
        ASSERT_TRUE(crypto.AesSetupKey(key.data(), static_cast<uint32_t>(8 * key.size())));
        Bytes out(16);
        ASSERT_TRUE(crypto.AesEncryptData(plain.data(), 16, out.data(), 16));
        EXPECT_EQ(c.cipher, ToHex(out)) << c.keyBytes * 8;
        uint32_t length = 16;
        Bytes back(16);
        ASSERT_TRUE(crypto.AesDecryptData(out.data(), 16, back.data(), length));
        EXPECT_EQ(plain, back);
        EXPECT_EQ(16u, length);
    }
}

TEST_P(AesEcb, RandomDataAgreesWithOpenSslBothWays)
{
    // The first 20 rounds use lengths 1..40, so short and partial blocks are frequent; the later
    // rounds reach up to 3000 bytes.
    std::mt19937 rng(21); // the same inputs on both core paths
    for (size_t keyBytes : {16u, 24u, 32u}) {
        for (int round = 0; round < 40; ++round) {
            const Bytes key = RandomBytes(rng, keyBytes);
            const size_t length = 1 + rng() % (round < 20 ? 40 : 3000);
            const Bytes plain = RandomBytes(rng, length);
            yxcCrypto crypto;
            ASSERT_TRUE(crypto.AesSetupKey(key.data(), static_cast<uint32_t>(keyBytes * 8)));
            // The output size is the input rounded up to whole 16-byte blocks, for example 20 to
            // 32.
            const uint32_t outLen = crypto.AesCalcDataLength(static_cast<uint32_t>(length));
            Bytes cipher(outLen);
            ASSERT_TRUE(
                crypto.AesEncryptData(plain.data(), static_cast<uint32_t>(length), cipher.data(), outLen));
            // The reference encrypts a copy padded with zeros to the same size, so the ciphertexts
            // match only if the class fills the last block with zeros.
            Bytes filled = plain;
            filled.resize(outLen, 0);
            const Bytes reference = OsslCipher(AesEcbCipher(keyBytes), key, nullptr, filled, true, false);
            ASSERT_EQ(ToHex(reference), ToHex(cipher)) << keyBytes * 8 << "-bit key, length " << length;

            Bytes back(outLen);
            uint32_t backLen = outLen;
            ASSERT_TRUE(crypto.AesDecryptData(cipher.data(), outLen, back.data(), backLen));
            EXPECT_EQ(outLen, backLen);
            EXPECT_EQ(filled, back) << "the zero fill comes back as trailing zeros";
        }
    }
}

// Bytes 200..207 of the shared buffer are set to 0xaa, yet the result still equals the
// separate-buffer encryption. So the fill past the input length comes from zeros, not from
// whatever the buffer holds.
TEST_P(AesEcb, SourceAndDestinationMayBeTheSameBuffer)
{
    std::mt19937 rng(3);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes plain = RandomBytes(rng, 200);
    yxcCrypto crypto;
    ASSERT_TRUE(crypto.AesSetupKey(key.data(), 256));
    Bytes separate(208);
    ASSERT_TRUE(crypto.AesEncryptData(plain.data(), 200, separate.data(), 208));
    Bytes inPlace = plain;
    inPlace.resize(208, 0xaa);
    ASSERT_TRUE(crypto.AesEncryptData(inPlace.data(), 200, inPlace.data(), 208));
    EXPECT_EQ(separate, inPlace);
    uint32_t length = 208;
    ASSERT_TRUE(crypto.AesDecryptData(inPlace.data(), 208, inPlace.data(), length));
    EXPECT_EQ(plain, Bytes(inPlace.begin(), inPlace.begin() + 200));
}

TEST_P(AesEcb, PartialLastBlockIsZeroFilled)
{
    const Bytes key(16, 7);
    Bytes plain(20);
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<unsigned char>(i + 1);
    }
    yxcCrypto crypto;
    ASSERT_TRUE(crypto.AesSetupKey(key.data(), 128));
    Bytes out(32, 0xee);
    // The capacity must be a multiple of 16 and at least the rounded length. The refused calls
    // leave out untouched, as the next check shows.
    EXPECT_FALSE(crypto.AesEncryptData(plain.data(), 20, out.data(), 24)) << "capacity not a multiple of 16";
    EXPECT_FALSE(crypto.AesEncryptData(plain.data(), 20, out.data(), 16)) << "capacity too small";
    EXPECT_EQ(Bytes(32, 0xee), out);
    ASSERT_TRUE(crypto.AesEncryptData(plain.data(), 20, out.data(), 32));
    Bytes second(16, 0);
    // ECB encrypts each block on its own, so the second output block equals the encryption of the
    // last 4 bytes followed by 12 zeros.
    std::copy(plain.begin() + 16, plain.end(), second.begin());
    Bytes secondCipher(16);
    ASSERT_TRUE(crypto.AesEncryptData(second.data(), 16, secondCipher.data(), 16));
    EXPECT_EQ(secondCipher, Bytes(out.begin() + 16, out.end()));
}

// Bool gives each test in the suite two runs, one per core path, named by CorePathName.
INSTANTIATE_TEST_SUITE_P(Cores, AesEcb, ::testing::Bool(), CorePathName);

TEST(AesEcbFraming, BadArgumentsAndKeyState)
{
    yxcCrypto crypto;
    const struct {
        uint32_t in;
        uint32_t out;
    } lengths[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}};
    for (const auto& l : lengths) {
        EXPECT_EQ(l.out, crypto.AesCalcDataLength(l.in)) << l.in;
        EXPECT_EQ(l.out, crypto.CalcDataLength(l.in)) << l.in;
    }
    const Bytes key128(16, 1);
    const Bytes key256(32, 2);
    const Bytes data(32, 3);
    Bytes out(32, 0xee);
    uint32_t length = 32;
    EXPECT_FALSE(crypto.AesEncryptData(data.data(), 16, out.data(), 16)) << "no key yet";
    EXPECT_FALSE(crypto.AesDecryptData(data.data(), 32, out.data(), length)) << "no key yet";
    EXPECT_FALSE(crypto.AesSetupKey(nullptr, 128));
    ASSERT_TRUE(crypto.AesSetupKey(key128.data(), 128));
    Bytes first(16);
    ASSERT_TRUE(crypto.AesEncryptData(data.data(), 16, first.data(), 16));
    // 160 bits is not an AES key size, so the setup is refused like the null key, and the 128-bit
    // key stays in force.
    EXPECT_FALSE(crypto.AesSetupKey(key256.data(), 160));
    EXPECT_FALSE(crypto.AesSetupKey(nullptr, 256));
    Bytes second(16);
    ASSERT_TRUE(crypto.AesEncryptData(data.data(), 16, second.data(), 16));
    EXPECT_EQ(first, second) << "refused setups keep the key in force";

    EXPECT_FALSE(crypto.AesEncryptData(data.data(), 0, out.data(), 32));
    EXPECT_FALSE(crypto.AesEncryptData(nullptr, 16, out.data(), 32));
    EXPECT_FALSE(crypto.AesEncryptData(data.data(), 16, nullptr, 32));
    // Rounding 0xfffffff5 up to whole blocks would pass the 32-bit limit, and the capacity is
    // below it, so the call is refused.
    EXPECT_FALSE(crypto.AesEncryptData(data.data(), 0xfffffff5u, out.data(), 0xfffffff0u));
    // Decryption needs whole blocks, a length argument equal to the input length, and a non-zero
    // length; each call breaks exactly one of these.
    EXPECT_FALSE(crypto.AesDecryptData(data.data(), 20, out.data(), length = 20)) << "not whole blocks";
    EXPECT_FALSE(crypto.AesDecryptData(data.data(), 32, out.data(), length = 16)) << "length differs";
    EXPECT_FALSE(crypto.AesDecryptData(nullptr, 32, out.data(), length = 32));
    EXPECT_FALSE(crypto.AesDecryptData(data.data(), 32, nullptr, length = 32));
    EXPECT_FALSE(crypto.AesDecryptData(data.data(), 0, out.data(), length = 0));
    EXPECT_EQ(Bytes(32, 0xee), out) << "refused calls write nothing";
}

} // namespace
