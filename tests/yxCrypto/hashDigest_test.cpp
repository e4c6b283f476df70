// SHA-1, SHA-256 and MD5 of memory: published vectors, framing of Update and Finish, and
// agreement with OpenSSL on random data, on both the instruction and the portable cores.
#include "cryptoTestUtil.h"
#include "yxCrypto/yxcHash.h"

#include <fstream>
#include <functional>

using namespace yxtest;
using yx::cmn::yxcHash;
using yx::cmn::yxString;

namespace {

// Drives one algorithm of yxcHash through a uniform interface.
struct Algo {
    const char* name;
    size_t digestSize;
    std::function<bool(yxcHash&)> init;
    std::function<bool(yxcHash&, const unsigned char*, unsigned int)> update;
    std::function<bool(yxcHash&)> finish;
    std::function<bool(yxcHash&, unsigned char*)> raw;
    std::function<yxString(yxcHash&)> text;
    // OpenSSL's digest of the same algorithm, used as the reference.
    const EVP_MD* (*reference)();
};

// The order matters, because Vector::algo indexes this table: 0 is SHA-1, 1 is SHA-256 and 2 is
// MD5.
const Algo kAlgos[] = {
    {"SHA1", 20, [](yxcHash& h) { return h.SHA1Init(); },
     [](yxcHash& h, const unsigned char* d, unsigned int n) { return h.SHA1Update(d, n); },
     [](yxcHash& h) { return h.SHA1Finish(); }, [](yxcHash& h, unsigned char* o) { return h.GetSHA1(o); },
     [](yxcHash& h) { return h.GetSHA1(); }, EVP_sha1},
    {"SHA2", 32, [](yxcHash& h) { return h.SHA2Init(); },
     [](yxcHash& h, const unsigned char* d, unsigned int n) { return h.SHA2Update(d, n); },
     [](yxcHash& h) { return h.SHA2Finish(); }, [](yxcHash& h, unsigned char* o) { return h.GetSHA2(o); },
     [](yxcHash& h) { return h.GetSHA2(); }, EVP_sha256},
    {"MD5", 16, [](yxcHash& h) { return h.MD5Init(0); },
     [](yxcHash& h, const unsigned char* d, unsigned int n) { return h.MD5Update(d, n); },
     [](yxcHash& h) { return h.MD5Finish(); }, [](yxcHash& h, unsigned char* o) { return h.GetMD5(o); },
     [](yxcHash& h) { return h.GetMD5(); }, EVP_md5},
};

// Digest text of data fed in the given pieces.
yxString Digest(const Algo& a, const Bytes& data, const std::vector<size_t>& pieces)
{
    yxcHash h;
    EXPECT_TRUE(a.init(h));
    size_t off = 0;
    for (size_t piece : pieces) {
        EXPECT_TRUE(a.update(h, data.data() + off, static_cast<unsigned int>(piece)));
        off += piece;
    }
    // The pieces must add up to the whole input, or the test fails here.
    EXPECT_EQ(off, data.size());
    EXPECT_TRUE(a.finish(h));
    return a.text(h);
}

yxString Digest(const Algo& a, const Bytes& data)
{
    // Empty data gets no update at all, since a zero-length update is refused.
    return Digest(a, data, data.empty() ? std::vector<size_t>{} : std::vector<size_t>{data.size()});
}

class HashDigest : public CorePaths {};

struct Vector {
    int algo; // index into kAlgos
    std::string input;
    // The input is repeated this many times, e.g. "a" a million times.
    size_t repeat;
    const char* digest;
};

// FIPS 180-4 examples and RFC 1321's test suite.
const Vector kVectors[] = {
    {0, "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {0, "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {0, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {0, "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {1, "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {1, "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {1, "a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {2, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
    {2, "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
    {2, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
    {2, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
    {2, "abcdefghijklmnopqrstuvwxyz", 1, "c3fcd3d76192e4007dfb496cca67e13b"},
    {2, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {2, "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST_P(HashDigest, PublishedVectors)
{
    for (const Vector& v : kVectors) {
        Bytes data;
        for (size_t i = 0; i < v.repeat; ++i) {
            data.insert(data.end(), v.input.begin(), v.input.end());
        }
        EXPECT_EQ(v.digest, Digest(kAlgos[v.algo], data))
            << kAlgos[v.algo].name << " of \"" << v.input << "\" x" << v.repeat;
    }
}

TEST_P(HashDigest, RawDigestMatchesTextAndTextIsLowerCase)
{
    const Bytes data = Text("The quick brown fox jumps over the lazy dog");
    for (const Algo& a : kAlgos) {
        yxcHash h;
        a.init(h);
        a.update(h, data.data(), static_cast<unsigned int>(data.size()));
        a.finish(h);
        // 32 bytes hold the largest digest, SHA-256.
        unsigned char raw[32] = {};
        ASSERT_TRUE(a.raw(h, raw));
        const yxString text = a.text(h);
        EXPECT_EQ(ToHex(raw, a.digestSize), text) << a.name;
        EXPECT_EQ(a.digestSize * 2, text.size()) << a.name;
        EXPECT_EQ(text.find_first_of("ABCDEF"), yxString::npos) << a.name;
        EXPECT_FALSE(a.raw(h, nullptr)) << a.name;
    }
}

// Lengths around the padding boundaries, fed whole, byte by byte, and as a partial block
// followed by several whole ones.
TEST_P(HashDigest, ChunkingAndPaddingBoundariesMatchOpenSsl)
{
    std::mt19937 rng(7);
    // With 8 length bytes and a 0x80 marker, 55 bytes still pad within one 64-byte block while 56
    // needs a second; 119 and 120 are the same edge for two blocks.
    for (size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 300u}) {
        const Bytes data = RandomBytes(rng, length);
        for (const Algo& a : kAlgos) {
            const std::string expected = ToHex(OsslDigest(a.reference(), data));
            EXPECT_EQ(expected, Digest(a, data)) << a.name << " length " << length;
            EXPECT_EQ(expected, Digest(a, data, std::vector<size_t>(length, 1)))
                << a.name << " bytewise " << length;
            if (length > 3) {
                // A 3-byte partial block is followed by the rest.
                EXPECT_EQ(expected, Digest(a, data, {3, length - 3})) << a.name << " split " << length;
            }
        }
    }
    const Bytes abc = Text("abc");
    for (const Algo& a : kAlgos) {
        EXPECT_EQ(Digest(a, abc), Digest(a, abc, {2, 1})) << a.name;
    }
}

TEST_P(HashDigest, RandomLengthsAndChunkingsMatchOpenSsl)
{
    std::mt19937 rng(11); // the same inputs on both core paths
    for (int round = 0; round < 60; ++round) {
        const size_t length = rng() % 20000;
        const Bytes data = RandomBytes(rng, length);
        std::vector<size_t> pieces;
        for (size_t left = length; left > 0;) {
            // Every third round uses pieces of at most 70 bytes, the others up to 5000; the last
            // piece is clipped to what is left, and a length of 0 gives no pieces.
            const size_t piece = std::min<size_t>(left, 1 + rng() % (round % 3 == 0 ? 70 : 5000));
            pieces.push_back(piece);
            left -= piece;
        }
        for (const Algo& a : kAlgos) {
            EXPECT_EQ(ToHex(OsslDigest(a.reference(), data)), Digest(a, data, pieces))
                << a.name << " length " << length << " in " << pieces.size() << " pieces";
        }
    }
}

TEST_P(HashDigest, NullOrEmptyUpdateFailsAndChangesNothing)
{
    const Bytes abc = Text("abc");
    for (const Algo& a : kAlgos) {
        yxcHash h;
        a.init(h);
        a.update(h, abc.data(), 2);
        EXPECT_FALSE(a.update(h, abc.data(), 0)) << a.name;
        EXPECT_FALSE(a.update(h, nullptr, 5)) << a.name;
        a.update(h, abc.data() + 2, 1);
        a.finish(h);
        // Matching the digest of plain "abc" shows that the refused updates between the two real
        // ones added nothing.
        EXPECT_EQ(Digest(a, abc), a.text(h)) << a.name;
    }
}

TEST_P(HashDigest, InitStartsOverAndAlgorithmsKeepSeparateState)
{
    const Bytes junk = Text("junk that must be forgotten");
    const Bytes abc = Text("abc");
    yxcHash h;
    h.SHA1Init();
    h.SHA2Init();
    h.MD5Init(0);
    h.SHA1Update(junk.data(), static_cast<unsigned int>(junk.size()));
    h.SHA2Update(abc.data(), 3);
    h.MD5Update(junk.data(), static_cast<unsigned int>(junk.size()));
    h.SHA1Init();
    h.SHA1Update(abc.data(), 3);
    h.SHA1Finish();
    // SHA-256 still holds "abc" here; the later SHA1Init did not touch it.
    h.SHA2Finish();
    h.MD5Init(0);
    h.MD5Update(abc.data(), 3);
    h.MD5Finish();
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", h.GetSHA1());
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", h.GetSHA2());
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", h.GetMD5());
}

// Each test runs once with the parameter true (Instructions) and once with false (Portable).
INSTANTIATE_TEST_SUITE_P(Cores, HashDigest, ::testing::Bool(), CorePathName);

TEST(HashMd5Seed, SeedZeroIsStandardAndOtherSeedsDiffer)
{
    const Bytes abc = Text("abc");
    yxcHash h;
    h.MD5Init(0);
    h.MD5Update(abc.data(), 3);
    h.MD5Finish();
    const yxString standard = h.GetMD5();
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", standard);
    h.MD5Init(1);
    h.MD5Update(abc.data(), 3);
    h.MD5Finish();
    const yxString seeded = h.GetMD5();
    EXPECT_NE(standard, seeded);
    h.MD5Init(1);
    h.MD5Update(abc.data(), 3);
    h.MD5Finish();
    // The same seed gives the same digest again, so the seeded result is repeatable.
    EXPECT_EQ(seeded, h.GetMD5());
}

// The instruction cores must really be in use wherever the CPU offers them, or the
// "Instructions" runs above would quietly test the portable cores twice.
TEST(HashCpuFeatures, InstructionCoresAreChosenWhenTheCpuHasThem)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    bool sha = false;
    bool aes = false;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            // The leading space matches only flags that begin with these letters, so "vaes" does
            // not count as "aes".
            sha = line.find(" sha_ni") != std::string::npos;
            aes = line.find(" aes") != std::string::npos;
            break;
        }
    }
    EXPECT_EQ(sha, yx::cmn::_yxfUseShaInstructions());
    EXPECT_EQ(aes, yx::cmn::_yxfUseAesInstructions());
    // Disabling turns off both instruction sets, and re-enabling restores the detected state for
    // later tests.
    yx::cmn::_yxfEnableCpuInstructions(false);
    EXPECT_FALSE(yx::cmn::_yxfUseShaInstructions());
    EXPECT_FALSE(yx::cmn::_yxfUseAesInstructions());
    yx::cmn::_yxfEnableCpuInstructions(true);
}

} // namespace
