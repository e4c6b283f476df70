// The bounded read of a named file against real files, folders, FIFOs, devices and links: what
// is read, what is refused, and the sentence that says why.
#include "plat/yxBoundedFile.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // Root reads a file whatever its permissions, so as root the read is made by a child switched
    // to a uid that owns nothing here.
    constexpr uid_t kStranger = 64123;
    const std::string file = m_dir.Write("secret", "x");
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    ASSERT_EQ(chmod(m_dir.Path().c_str(), 0711), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kStranger) != 0 || setuid(kStranger) != 0)) {
            _exit(2);
        }
        std::vector<uint8_t> data;
        std::string why;
        const bool read = yxfReadBoundedFile(file, 16, data, &why);
        _exit(!read && why == "it cannot be opened: Permission denied" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read, or refused with another reason; 2: could not switch uid";
}

} // namespace
