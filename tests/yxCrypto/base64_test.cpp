// Base64: RFC 4648 vectors, round trips against OpenSSL's encoder, the decoder's skipping of
// foreign bytes and its output bound.
#include "cryptoTestUtil.h"
#include "yxCrypto/yxcCrypto.h"

#include <openssl/evp.h>

#include <cstring>

using namespace yxtest;
using yx::cmn::yxcCrypto;

namespace {

std::string Encode(const std::string& in)
{
    yxcCrypto crypto;
    // The length includes a trailing NUL; the 'X' fill makes a missing terminator show up in the
    // check below.
    std::string out(crypto.Base64CalcDataLength(static_cast<uint32_t>(in.size())), 'X');
    const uint32_t n =
        crypto.Base64EncryptData(reinterpret_cast<const unsigned char*>(in.data()),
                                 static_cast<uint32_t>(in.size()), reinterpret_cast<unsigned char*>(&out[0]));
    // The return value counts the NUL as well, so it equals the full buffer size.
    EXPECT_EQ(out.size(), n);
    EXPECT_EQ('\0', out.back());
    out.pop_back();
    return out;
}

std::string Decode(const std::string& text, uint32_t bound, bool* ok = nullptr)
{
    yxcCrypto crypto;
    std::string out(bound + 8, '\0');
    // Starting from an unrelated value ensures the bound check below only passes if the decoder
    // wrote the length.
    uint32_t length = 12345;
    const bool result =
        crypto.Base64DecryptData(text.c_str(), bound, reinterpret_cast<unsigned char*>(&out[0]), length);
    if (ok != nullptr) {
        *ok = result;
    }
    EXPECT_TRUE(result);
    EXPECT_LE(length, bound);
    out.resize(length);
    return out;
}

TEST(Base64, Rfc4648Vectors)
{
    const struct {
        const char* plain;
        const char* text;
    } cases[] = {{"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}, {"ab", "YWI="}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, Encode(c.plain));
        // The text's length is a safe cap, since every four characters decode to at most three
        // bytes.
        EXPECT_EQ(c.plain, Decode(c.text, static_cast<uint32_t>(std::strlen(c.text))));
    }
}

TEST(Base64, RandomRoundTripsAgreeWithOpenSsl)
{
    std::mt19937 rng(51);
    for (int round = 0; round < 200; ++round) {
        const Bytes data = RandomBytes(rng, 1 + rng() % 300);
        const std::string plain(data.begin(), data.end());
        // EVP_EncodeBlock writes 4 characters per started 3-byte group plus a NUL and returns the
        // count without it, hence the resize.
        std::string reference(4 * ((data.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&reference[0]), data.data(),
                                      static_cast<int>(data.size()));
        reference.resize(static_cast<size_t>(n));
        const std::string text = Encode(plain);
        ASSERT_EQ(reference, text);
        EXPECT_EQ(plain, Decode(text, static_cast<uint32_t>(text.size())));
    }
}

TEST(Base64, DecoderSkipsForeignBytesAndHonoursTheBound)
{
    // Newlines, spaces and carriage returns are skipped, not rejected.
    EXPECT_EQ("abc", Decode("YW\nJj", 5));
    EXPECT_EQ("abc", Decode(" Y W J j \r\n", 11));
    // A '=' in mid-text, '*' and a 0xff byte are skipped like any other byte outside the alphabet.
    EXPECT_EQ("abc", Decode("Y=W*J\xff"
                            "j",
                            7));
    // Trailing '=' padding is optional: 12 bits already yield one byte.
    EXPECT_EQ("a", Decode("YQ", 2));
    EXPECT_EQ("a", Decode("YQ==", 4));
    // "YWJj" holds three bytes, but the cap of 2 keeps only "ab".
    EXPECT_EQ("ab", Decode("YWJj", 2));
    // One character carries 6 bits, less than a byte.
    EXPECT_EQ("", Decode("Y", 1)) << "a lone value yields nothing";
    EXPECT_EQ("", Decode("", 4));
    // Text made only of skipped bytes still succeeds, with an empty result.
    EXPECT_EQ("", Decode("=\n\t", 3));
}

TEST(Base64, LengthsAndBadArguments)
{
    yxcCrypto crypto;
    const struct {
        uint32_t in;
        uint32_t out;
    } lengths[] = {{0, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 9}, {15, 21}, {16, 25}, {17, 25}};
    for (const auto& l : lengths) {
        EXPECT_EQ(l.out, crypto.Base64CalcDataLength(l.in)) << l.in;
    }
    const unsigned char data[3] = {'a', 'b', 'c'};
    unsigned char out[8];
    std::memset(out, 0xee, sizeof out);
    uint32_t length = 77;
    EXPECT_EQ(0u, crypto.Base64EncryptData(nullptr, 3, out));
    EXPECT_EQ(0u, crypto.Base64EncryptData(data, 3, nullptr));
    EXPECT_EQ(0u, crypto.Base64EncryptData(data, 0, out));
    // 0xfffffffe bytes would need about 5.7e9 characters.
    EXPECT_EQ(0u, crypto.Base64EncryptData(data, 0xfffffffeu, out)) << "encoded length past 2^32";
    EXPECT_FALSE(crypto.Base64DecryptData(nullptr, 4, out, length));
    EXPECT_FALSE(crypto.Base64DecryptData("YWJj", 4, nullptr, length));
    EXPECT_FALSE(crypto.Base64DecryptData("YWJj", 0, out, length));
    // Refused decode calls leave the length untouched, and no call here writes to the output
    // buffer.
    EXPECT_EQ(77u, length);
    for (unsigned char b : out) {
        EXPECT_EQ(0xee, b);
    }
}

} // namespace
