// The bounded read of a named file against real files, folders, FIFOs, devices and links: what
// is read, what is refused, and the sentence that says why.
#include "plat/yxBoundedFile.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using yx::plat::yxfReadBoundedFile;

namespace {

class FdBoundedFile : public yxtest::TempDirTest {};

TEST_F(FdBoundedFile, ReadsARegularFileUpToTheBoundAndRefusesEverythingElseWithItsReason)
{
    const std::string body = "0123456789";
    const std::string file = m_dir.Write("file", body);
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink(file.c_str(), PathOf("link").c_str()), 0);
    m_dir.Write("empty", "");

    struct Case {
        std::string path;
        uint64_t bound;
        std::string why; // "" when it is read, and then its bytes are body's
    };
    const std::vector<Case> cases = {
        {file, body.size(), ""},
        {file, UINT64_MAX, ""},
        {PathOf("link"), body.size(), ""},
        {file, body.size() - 1, "it is 10 bytes, more than the bound of 9"},
        {PathOf("empty"), body.size(), "it is empty"},
        {PathOf("missing"), body.size(), "it does not exist"},
        {"", body.size(), "it does not exist"},
        {file + "/below", body.size(), "it cannot be looked at: Not a directory"},
        // Neither is ever opened: a FIFO without a writer must not block the reader.
        {PathOf("fifo"), body.size(), "it is a FIFO, not a regular file"},
        {PathOf("folder"), body.size(), "it is a folder, not a regular file"},
        {"/dev/null", body.size(), "it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.bound));
        std::vector<uint8_t> data;
        std::string why = "unset";
        const bool read = yxfReadBoundedFile(c.path, c.bound, data, &why);
        EXPECT_EQ(read, c.why.empty());
        if (read) {
            EXPECT_EQ(std::string(data.begin(), data.end()), body);
            EXPECT_EQ(why, "unset"); // only a refusal says why
        } else {
            EXPECT_EQ(why, c.why);
        }
    }
}

TEST_F(FdBoundedFile, TheReasonIsOptional)
{
    std::vector<uint8_t> data;
    EXPECT_FALSE(yxfReadBoundedFile(PathOf("missing"), 16, data));
    EXPECT_TRUE(yxfReadBoundedFile(m_dir.Write("file", "x"), 16, data));
    EXPECT_EQ(data, std::vector<uint8_t>{'x'});
}

TEST_F(FdBoundedFile, AnUnreadableFileCannotBeOpened)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads a file whatever its permissions";
    }
    const std::string file = m_dir.Write("secret", "x");
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    std::vector<uint8_t> data;
    std::string why;
    EXPECT_FALSE(yxfReadBoundedFile(file, 16, data, &why));
    EXPECT_EQ(why, "it cannot be opened: Permission denied");
}

} // namespace
