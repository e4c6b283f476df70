// The whole-file digests: results against OpenSSL, the empty-text failures, and the state the
// object keeps afterwards.
#include "cryptoTestUtil.h"
#include "yxCrypto/yxcHash.h"
#include "yxTestTempDir.h"

using namespace yxtest;
using yx::cmn::yxcHash;
using yx::cmn::yxString;

namespace {

class HashFile : public CorePaths {
protected:
    TempDir m_dir;
};

TEST_P(HashFile, AbcFileGivesThePublishedDigests)
{
    const std::string path = m_dir.Write("abc", Text("abc"));
    yxcHash h;
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", h.GetSHA2FromFile(path));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", h.GetSHA1FromFile(path));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", h.GetMD5FromFile(path));
}

// Sizes around the 4096-byte read: exactly one block is followed by an empty read.
TEST_P(HashFile, FilesOfManySizesMatchOpenSsl)
{
    std::mt19937 rng(61);
    for (size_t size : {1u, 63u, 4095u, 4096u, 4097u, 8192u, 100000u, 1u << 20}) {
        const Bytes data = RandomBytes(rng, size);
        const std::string path = m_dir.Write("f" + std::to_string(size), data);
        yxcHash h;
        EXPECT_EQ(ToHex(OsslDigest(EVP_sha256(), data)), h.GetSHA2FromFile(path)) << size;
        EXPECT_EQ(ToHex(OsslDigest(EVP_sha1(), data)), h.GetSHA1FromFile(path)) << size;
        EXPECT_EQ(ToHex(OsslDigest(EVP_md5(), data)), h.GetMD5FromFile(path)) << size;
    }
}

TEST_P(HashFile, GettersReturnTheFileDigestAfterwards)
{
    const Bytes data = Text("some file contents");
    const std::string path = m_dir.Write("data", data);
    yxcHash h;
    // A computation in progress is replaced by the file's.
    h.SHA2Init();
    h.SHA2Update(data.data(), 4);
    const yxString text = h.GetSHA2FromFile(path);
    EXPECT_EQ(text, h.GetSHA2());
    unsigned char raw[32];
    ASSERT_TRUE(h.GetSHA2(raw));
    EXPECT_EQ(text, ToHex(raw, 32));
    // MD5 always starts from the standard state.
    h.MD5Init(99);
    EXPECT_EQ(ToHex(OsslDigest(EVP_md5(), data)), h.GetMD5FromFile(path));
    EXPECT_EQ(h.GetMD5FromFile(path), h.GetMD5());
}

TEST_P(HashFile, FailuresGiveEmptyText)
{
    const std::string empty = m_dir.Write("empty", Bytes());
    const std::string missing = m_dir.Path() + "/missing";
    yxcHash h;
    // A folder is no regular file: it is refused when opened, as a FIFO or a device is, rather
    // than read as the digest of nothing.
    for (const std::string& path : {std::string(), empty, missing, m_dir.Path()}) {
        EXPECT_EQ("", h.GetSHA2FromFile(path)) << path;
        EXPECT_EQ("", h.GetSHA1FromFile(path)) << path;
        EXPECT_EQ("", h.GetMD5FromFile(path)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Cores, HashFile, ::testing::Bool(), CorePathName);

} // namespace
