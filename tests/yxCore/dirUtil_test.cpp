/*
 * Checks yxcDirUtil's existence tests and folder creation against the real file system, in the
 * folder that PathOf resolves into. Creation is checked for the modes it gives under different
 * umasks, for input trimming, and for the paths it must refuse. CwdGuard moves the working folder
 * for the relative-path cases and moves it back on scope exit.
 */
#include "yxCore/yxcDirUtil.h"

#include "yxTestTempDir.h"
#include "yxTestUmaskGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using yxtest::Exists;
using yxtest::ModeOf;
using yxtest::WriteText;

using yx::cmn::yxcDirUtil;

namespace {

// Runs a scope with the working folder moved to the test's folder.
class CwdGuard {
public:
    // m_ok is true only when the current folder was saved and the move succeeded; the destructor
    // tries to move back only in that case.
    explicit CwdGuard(const std::string& folder)
    {
        m_ok = ::getcwd(m_previous, sizeof(m_previous)) != nullptr && ::chdir(folder.c_str()) == 0;
    }
    ~CwdGuard()
    {
        // Failing to move back leaves nothing a destructor could do; a cast to void does not
        // silence the unused-result warning that FORTIFY builds give.
        if (m_ok && ::chdir(m_previous) != 0) {
            m_ok = false;
        }
    }
    bool Ok() const { return m_ok; }

private:
    // A current path longer than this buffer makes getcwd fail, which leaves m_ok false.
    char m_previous[PATH_MAX] = {};
    bool m_ok = false;
};

} // namespace

using DirUtilTest = yxtest::TempDirTest;

// IsExists and IsDirectory agree in every case: only a folder, or a link that resolves to one, is
// true. A file, a dangling link, a link loop and an empty path are false, and so is a path with an
// embedded NUL, even though the part before the NUL names a real folder.
TEST_F(DirUtilTest, OnlyFoldersExist)
{
    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);
    WriteText(PathOf("file"), "x");
    ASSERT_EQ(::symlink(PathOf("dir").c_str(), PathOf("dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(PathOf("nowhere").c_str(), PathOf("dangling").c_str()), 0);
    ASSERT_EQ(::symlink(PathOf("loop2").c_str(), PathOf("loop1").c_str()), 0);
    ASSERT_EQ(::symlink(PathOf("loop1").c_str(), PathOf("loop2").c_str()), 0);
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {PathOf("dir"), true},
        {PathOf("dir/"), true},
        {PathOf("dirlink"), true},
        {PathOf("file"), false},
        {PathOf("dangling"), false},
        {PathOf("loop1"), false},
        {PathOf("missing"), false},
        {"", false},
        {"/", true},
        {PathOf("") + std::string("dir\0x", 5), false},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(yxcDirUtil::IsExists(t.path), t.exists) << t.path;
        EXPECT_EQ(yxcDirUtil::IsDirectory(t.path), t.exists) << t.path;
    }
}

// The mode is 0755 less the umask: 022 keeps 0755, 077 gives 0755 & ~077 = 0700, and a zero umask
// still gives 0755, not 0777. std::to_string of the octal masks gives the folder names m18, m63
// and m0, so each case starts from a fresh top.
TEST_F(DirUtilTest, CreatesMissingParentsWithModeLessUmask)
{
    const struct {
        mode_t mask;
        mode_t expected;
    } cases[] = {{022, 0755}, {077, 0700}, {0, 0755}};
    for (const auto& t : cases) {
        yxtest::UmaskGuard umask(t.mask);
        const std::string top = PathOf("m" + std::to_string(t.mask));
        EXPECT_TRUE(yxcDirUtil::Create(top + "/b/c/"));
        for (const std::string& made : {top, top + "/b", top + "/b/c"}) {
            EXPECT_TRUE(yxcDirUtil::IsExists(made)) << made;
            EXPECT_EQ(ModeOf(made), t.expected) << made;
        }
        EXPECT_TRUE(yxcDirUtil::Create(top + "/b")) << "an existing folder is success";
    }
}

TEST_F(DirUtilTest, SurroundingSpacesAndOneSeparatorAreIgnored)
{
    // The two spaces on each side and the trailing separator are dropped, so the folder made is
    // named spaced.
    EXPECT_TRUE(yxcDirUtil::Create("  " + PathOf("spaced") + "/  "));
    EXPECT_TRUE(yxcDirUtil::IsExists(PathOf("spaced")));
    // A space, a newline and a raw 0xFF byte are kept as ordinary name bytes.
    const std::string odd = PathOf("in side\nx\xff");
    EXPECT_TRUE(yxcDirUtil::Create(odd + "/deeper"));
    EXPECT_TRUE(yxcDirUtil::IsExists(odd + "/deeper"));
}

TEST_F(DirUtilTest, RefusesWhatItCannotOrMustNotMake)
{
    WriteText(PathOf("file"), "x");
    std::string tooLong = PathOf("");
    // Appends 9-byte segments until the path is longer than PATH_MAX.
    while (tooLong.size() <= PATH_MAX) {
        tooLong += "abcdefgh/";
    }
    const std::string cases[] = {
        "",
        PathOf("file/sub"),
        tooLong,
        PathOf("") + std::string("cut\0tail", 8),
        // A folder directly under the root has no parent to make: refused, never created.
        "/yx-dirutil-test-never-made",
    };
    for (const std::string& path : cases) {
        // The path's size is streamed instead of the path, since the long case would flood the
        // output.
        EXPECT_FALSE(yxcDirUtil::Create(path)) << path.size();
    }
    // A refused path leaves nothing behind: the root-level folder, the part before the NUL and the
    // first segment of the long path do not exist.
    EXPECT_FALSE(Exists("/yx-dirutil-test-never-made"));
    EXPECT_FALSE(Exists(PathOf("cut")));
    EXPECT_FALSE(Exists(PathOf("abcdefgh")));
}

TEST_F(DirUtilTest, RelativePathsNeedAnExistingTop)
{
    CwdGuard cwd(Root());
    ASSERT_TRUE(cwd.Ok());
    // With the working folder at the test root, a relative path whose first part is missing is
    // refused, even when it has only that one part. Once rel exists, its missing descendants are
    // made.
    EXPECT_FALSE(yxcDirUtil::Create("logs"));
    EXPECT_FALSE(Exists(PathOf("logs")));
    EXPECT_FALSE(yxcDirUtil::Create("rel/a/b"));
    EXPECT_FALSE(Exists(PathOf("rel")));
    ASSERT_EQ(::mkdir(PathOf("rel").c_str(), 0755), 0);
    EXPECT_TRUE(yxcDirUtil::Create("rel/a/b"));
    EXPECT_TRUE(yxcDirUtil::IsExists(PathOf("rel/a/b")));
}
