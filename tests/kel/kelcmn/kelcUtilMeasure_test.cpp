// File measures, checked against OpenSSL's SHA-256.
#include "kelcUtil.h"
#include "kelcUtilTestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

using kelutiltest::ProductTree;
using kelutiltest::Sha256Hex;

namespace {

const char kEmptySha256[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Bytes that differ from position to position, so a misplaced read shows.
std::string Pattern(size_t length)
{
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        data[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    return data;
}

class MeasureTest : public ::testing::TestWithParam<size_t> {
protected:
    ProductTree m_Tree;
};

TEST_P(MeasureTest, HashesAndSize)
{
    const size_t length = GetParam();
    const std::string data = Pattern(length);
    m_Tree.WriteFile("file.bin", data);
    const std::string path = m_Tree.Path("file.bin");

    EXPECT_EQ(kelcUtil::GetFileHash(path), length == 0 ? "" : Sha256Hex(data));
    EXPECT_EQ(kelcUtil::GetFileSize(path), length);
    const std::string unsigned_ = length < 128 ? "" : Sha256Hex(data.substr(0, length - 128));
    EXPECT_EQ(kelcUtil::GetFileHashWithOutSign(path), unsigned_);
}

// Around the signature block, the hash engine's 4096-byte pieces and the 64 KiB read chunks.
INSTANTIATE_TEST_SUITE_P(Lengths, MeasureTest,
                         ::testing::Values(0, 1, 127, 128, 129, 1000, 4096, 4097, 65536 + 128, 65536 + 129,
                                           300000));

TEST(Measure, SignatureBlockBoundaries)
{
    ProductTree tree;
    tree.WriteFile("sig128", Pattern(128));
    EXPECT_EQ(kelcUtil::GetFileHashWithOutSign(tree.Path("sig128")), kEmptySha256);
    const std::string data = Pattern(1000);
    tree.WriteFile("sig1000", data);
    EXPECT_EQ(kelcUtil::GetFileHashWithOutSign(tree.Path("sig1000")), Sha256Hex(data.substr(0, 872)));
}

TEST(Measure, UnreadablePaths)
{
    ProductTree tree;
    tree.WriteFile("dir/file", "x");
    for (const std::string& path : {std::string(), tree.Path("missing"), tree.Path("dir/missing/x")}) {
        EXPECT_EQ(kelcUtil::GetFileHash(path), "") << path;
        EXPECT_EQ(kelcUtil::GetFileHashWithOutSign(path), "") << path;
        EXPECT_EQ(kelcUtil::GetFileSize(path), 0u) << path;
    }
}

// What is not a regular file has no measure, and measuring it never waits: a FIFO without a
// writer (which a blocking open would wait on for good), one with a writer that never writes
// (which a blocking read would wait on), a socket, a folder, a device.
TEST(Measure, WhatIsNoRegularFileIsRefusedAtOnce)
{
    ProductTree tree;
    const std::string fifo = tree.Path("fifo");
    const std::string held = tree.Path("held");
    const std::string socketPath = tree.Path("socket");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(held.c_str(), 0644), 0);
    const int reader = open(held.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(held.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    tree.WriteFile("folder/file", "x");

    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : {fifo, held, socketPath, tree.Path("folder"), std::string("/dev/zero")}) {
        EXPECT_EQ(kelcUtil::GetFileHash(path), "") << path;
        EXPECT_EQ(kelcUtil::GetFileHashWithOutSign(path), "") << path;
        EXPECT_EQ(kelcUtil::GetFileSize(path), 0u) << path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    close(listener);
    close(writer);
    close(reader);
}

} // namespace
