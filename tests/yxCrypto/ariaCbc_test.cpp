// ARIA: RFC 5794 block vectors, CBC with PKCS#7 padding against OpenSSL, and the framing rules
// (capacity fill, length argument, last-byte padding check).
#include "cryptoTestUtil.h"
#include "yxCrypto/yxcCrypto.h"

using namespace yxtest;
using yx::cmn::yxcCrypto;

namespace {

// This IV is never passed to yxcCrypto, yet OpenSSL runs given this same IV must reproduce its
// ciphertexts, so the tests hold only if it equals the IV the class chains from.
const Bytes kIv = FromHex(YX_TEST_ARIA_IV);

const EVP_CIPHER* AriaCbc(size_t keyBytes)
{
    // Any key length other than 16 or 24 falls through to the 256-bit cipher, so callers pass only
    // 16, 24 or 32.
    return keyBytes == 16 ? EVP_aria_128_cbc() : keyBytes == 24 ? EVP_aria_192_cbc() : EVP_aria_256_cbc();
}

// One block through CBC with the IV cancelled out, so the RFC's ECB vectors apply.
TEST(AriaCbc, ReproducesRfc5794Vectors)
{
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    const struct {
        size_t keyBytes;
        const char* cipher;
    } cases[] = {{16, "d718fbd6ab644c739da95f3be6451778"},
                 {24, "26449c1805dbe7aa25a468ce263a9e79"},
                 {32, "f92bd7c79fb72e2f2b8f80c1972d24fc"}};
    // Each key is the byte sequence 0, 1, 2 and so on up to its size, and its size in bits is
    // passed as 8 times the byte count, e.g. 24 bytes give 192.
    for (const auto& c : cases) {
        Bytes key(c.keyBytes);
        for (size_t i = 0; i < key.size(); ++i) {
            key[i] = static_cast<unsigned char>(i);
        }
        yxcCrypto crypto;
        ASSERT_TRUE(crypto.AriaSetupKey(key.data(), static_cast<uint32_t>(8 * key.size())));
        // CBC XORs the first block with the IV before the block cipher runs, so XORing the IV in
        // beforehand cancels it and the cipher sees the vector's plaintext as ECB would.
        Bytes input(16);
        for (size_t i = 0; i < 16; ++i) {
            input[i] = plain[i] ^ kIv[i];
        }
        // A 16-byte input gains a whole PKCS#7 padding block, so the output needs 32 bytes; only
        // the first block is the vector's ciphertext.
        Bytes out(32);
        ASSERT_TRUE(crypto.AriaEncryptData(input.data(), 16, out.data(), 32));
        EXPECT_EQ(c.cipher, ToHex(out.data(), 16)) << c.keyBytes * 8 << "-bit key";

        // And back: the same block decrypts to the vector's plaintext.
        uint32_t length = 32;
        Bytes back(32);
        // The length argument goes in as the destination capacity (32) and comes back as the
        // unpadded length (16).
        ASSERT_TRUE(crypto.AriaDecryptData(out.data(), 32, back.data(), length));
        EXPECT_EQ(16u, length);
        // Decryption undoes the IV XOR as well, so it returns the pre-XORed block rather than the
        // vector's plaintext.
        EXPECT_EQ(ToHex(input), ToHex(back.data(), 16));
    }
}

TEST(AriaCbc, RandomDataAgreesWithOpenSslBothWays)
{
    std::mt19937 rng(5);
    for (size_t keyBytes : {16u, 24u, 32u}) {
        for (int round = 0; round < 40; ++round) {
            const Bytes key = RandomBytes(rng, keyBytes);
            // Lengths run from 1 to 64 for the first 20 rounds and up to 5000 after, which hits
            // exact multiples of 16 as well as partial final blocks.
            const size_t length = 1 + rng() % (round < 20 ? 64 : 5000);
            const Bytes plain = RandomBytes(rng, length);
            yxcCrypto crypto;
            ASSERT_TRUE(crypto.AriaSetupKey(key.data(), static_cast<uint32_t>(keyBytes * 8)));
            // The padded size is always the next multiple of 16 strictly above the length, e.g. 17
            // gives 32 and 16 gives 32.
            const uint32_t outLen = crypto.AriaCalcDataLength(static_cast<uint32_t>(length));
            Bytes cipher(outLen);
            ASSERT_TRUE(
                crypto.AriaEncryptData(plain.data(), static_cast<uint32_t>(length), cipher.data(), outLen));
            // OpenSSL with padding on serves as the reference, using the same key and IV.
            const Bytes reference = OsslCipher(AriaCbc(keyBytes), key, kIv.data(), plain, true, true);
            ASSERT_EQ(ToHex(reference), ToHex(cipher)) << keyBytes * 8 << "-bit key, length " << length;

            Bytes back(outLen);
            uint32_t backLen = outLen;
            // Decrypting OpenSSL's ciphertext rather than the class's own checks decryption
            // independently of encryption.
            ASSERT_TRUE(crypto.AriaDecryptData(reference.data(), outLen, back.data(), backLen));
            ASSERT_EQ(length, backLen);
            EXPECT_EQ(ToHex(plain), ToHex(back.data(), backLen));
            // The padding bytes are cleared.
            EXPECT_EQ(Bytes(outLen - backLen, 0), Bytes(back.begin() + backLen, back.end()));
        }
    }
}

TEST(AriaCbc, CapacityRulesAndFillOfTheSpareCapacity)
{
    const Bytes key(16, 0x42);
    const Bytes plain(16, 0x61);
    yxcCrypto crypto;
    ASSERT_TRUE(crypto.AriaSetupKey(key.data(), 128));
    Bytes dst(40, 0xee);
    // A capacity of 16 is refused because 16 bytes of plaintext pad to 32.
    EXPECT_FALSE(crypto.AriaEncryptData(plain.data(), 16, dst.data(), 16));
    EXPECT_EQ(Bytes(40, 0xee), dst) << "a refused call writes nothing";
    ASSERT_TRUE(crypto.AriaEncryptData(plain.data(), 16, dst.data(), 40));
    // Capacity beyond the 32-byte ciphertext is filled with 0x10, the padding value of this
    // input's full padding block.
    EXPECT_EQ(Bytes(8, 0x10), Bytes(dst.begin() + 32, dst.end()));
    EXPECT_EQ(ToHex(OsslCipher(EVP_aria_128_cbc(), key, kIv.data(), plain, true, true)),
              ToHex(dst.data(), 32));

    Bytes back(32);
    uint32_t length = 16;
    // A capacity smaller than the ciphertext is refused, and the length argument is left as it
    // was.
    EXPECT_FALSE(crypto.AriaDecryptData(dst.data(), 32, back.data(), length));
    EXPECT_EQ(16u, length);
    // A capacity larger than the source is refused too; of 16, 33 and 32, only 32 is accepted.
    length = 33;
    EXPECT_FALSE(crypto.AriaDecryptData(dst.data(), 32, back.data(), length));
    length = 32;
    ASSERT_TRUE(crypto.AriaDecryptData(dst.data(), 32, back.data(), length));
    EXPECT_EQ(16u, length);
    EXPECT_EQ(plain, Bytes(back.begin(), back.begin() + 16));
    length = 20;
    // 20 is not a multiple of the 16-byte block.
    EXPECT_FALSE(crypto.AriaDecryptData(dst.data(), 20, back.data(), length)) << "not whole blocks";
}

// Plaintexts encrypted without padding, so that their last byte is chosen freely.
TEST(AriaCbc, PaddingCheckLooksAtTheLastByteOnly)
{
    std::mt19937 rng(9);
    const Bytes key = RandomBytes(rng, 32);
    yxcCrypto crypto;
    ASSERT_TRUE(crypto.AriaSetupKey(key.data(), 256));
    const struct {
        unsigned char last;
        bool ok;
    } cases[] = {{0, false}, {17, false}, {0xff, false}, {1, true}, {3, true}, {16, true}};
    for (const auto& c : cases) {
        Bytes plain = RandomBytes(rng, 32);
        plain[31] = c.last;
        // With padding off, OpenSSL encrypts the 32 bytes as they are and returns exactly 32
        // bytes, so any last byte can be chosen.
        const Bytes cipher = OsslCipher(EVP_aria_256_cbc(), key, kIv.data(), plain, true, false);
        Bytes out(32, 0xcc);
        uint32_t length = 32;
        EXPECT_EQ(c.ok, crypto.AriaDecryptData(cipher.data(), 32, out.data(), length)) << int(c.last);
        if (c.ok) {
            // For example, a last byte of 3 gives a length of 29, and offsets 29 to 31 of the
            // destination are zeroed.
            EXPECT_EQ(32u - c.last, length);
            EXPECT_EQ(Bytes(plain.begin(), plain.end() - c.last), Bytes(out.begin(), out.begin() + length));
            EXPECT_EQ(Bytes(c.last, 0), Bytes(out.begin() + length, out.end()));
        } else {
            // On failure the length stays at the capacity passed in.
            EXPECT_EQ(32u, length);
            EXPECT_EQ(plain, out) << "the raw decrypted text stays in the destination";
        }
    }
}

TEST(AriaCbc, LengthsBadArgumentsAndKeyState)
{
    yxcCrypto crypto;
    const struct {
        uint32_t in;
        uint32_t out;
    } lengths[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {0xffffffefu, 0xfffffff0u}};
    for (const auto& l : lengths) {
        EXPECT_EQ(l.out, crypto.AriaCalcDataLength(l.in)) << l.in;
    }

    const Bytes key(32, 1);
    const Bytes data(32, 2);
    Bytes dst(48, 0xee);
    uint32_t length = 32;
    // A freshly constructed object has no key, so both directions fail.
    EXPECT_FALSE(crypto.AriaEncryptData(data.data(), 16, dst.data(), 48)) << "no key yet";
    EXPECT_FALSE(crypto.AriaDecryptData(data.data(), 32, dst.data(), length)) << "no key yet";
    EXPECT_FALSE(crypto.AriaSetupKey(nullptr, 128));
    // 160 bits is refused, while 192 is accepted further down.
    EXPECT_FALSE(crypto.AriaSetupKey(key.data(), 160));
    EXPECT_FALSE(crypto.AriaEncryptData(data.data(), 16, dst.data(), 48)) << "refused setups set no key";
    ASSERT_TRUE(crypto.AriaSetupKey(key.data(), 192));
    EXPECT_FALSE(crypto.AriaEncryptData(nullptr, 16, dst.data(), 48));
    EXPECT_FALSE(crypto.AriaEncryptData(data.data(), 16, nullptr, 48));
    EXPECT_FALSE(crypto.AriaEncryptData(data.data(), 0, dst.data(), 48));
    // Padding 0xfffffff5 rounds up to exactly 2^32, which a uint32_t cannot hold.
    EXPECT_FALSE(crypto.AriaEncryptData(data.data(), 0xfffffff5u, dst.data(), 0xffffffffu))
        << "a ciphertext length past 2^32 is refused";
    // None of the refused encrypt calls above wrote to the destination.
    EXPECT_EQ(Bytes(48, 0xee), dst);
    EXPECT_FALSE(crypto.AriaDecryptData(nullptr, 32, dst.data(), length));
    EXPECT_FALSE(crypto.AriaDecryptData(data.data(), 32, nullptr, length));
    length = 0;
    // A zero-length source is refused even though the capacity matches it.
    EXPECT_FALSE(crypto.AriaDecryptData(data.data(), 0, dst.data(), length));

    // A refused setup keeps the key in force.
    Bytes first(32);
    ASSERT_TRUE(crypto.AriaEncryptData(data.data(), 16, first.data(), 32));
    EXPECT_FALSE(crypto.AriaSetupKey(key.data(), 100));
    Bytes second(32);
    ASSERT_TRUE(crypto.AriaEncryptData(data.data(), 16, second.data(), 32));
    // Equal outputs from two calls on the same input also show that no IV state carries over from
    // one call to the next.
    EXPECT_EQ(first, second);
}

} // namespace
