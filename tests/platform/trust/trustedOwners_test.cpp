// Trusted owners on real trees: folders, files, sticky folders and links, with a foreign owner
// made by chown (the tests run as root).
#include "plat/yxcTrustedOwners.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using yx::plat::yxcTrustedOwners;

namespace {

constexpr uid_t kForeign = 64000;

class TrustedOwners : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.Ok());
        ASSERT_EQ(geteuid(), 0u) << "the tests make files of another owner";
        // mkdtemp made the folder 0700; the tree below is built with explicit modes.
        Folder("t", 0755);
        Folder("t/ok", 0755);
        File("t/ok/file", 0644);
        Folder("t/groupw", 0775);
        File("t/groupw/file", 0644);
        File("t/ok/groupw", 0664);
        File("t/ok/foreign", 0644, kForeign);
        Folder("t/foreigndir", 0755, kForeign);
        File("t/foreigndir/file", 0644);
        Folder("t/sticky", 01777);
        File("t/sticky/file", 0644);
        File("t/sticky/foreign", 0644, kForeign);
        Link("t/ok/link", "file");
        Link("t/ok/abslink", Path("t/ok/file"));
        Link("t/ok/tountrusted", "../groupw/file");
        Link("t/ok/foreignlink", "file", kForeign);
        Link("t/ok/loop", "loop");
    }

    std::string Path(const std::string& rel) const { return m_Dir.PathOf(rel); }
    void Folder(const std::string& rel, mode_t mode, uid_t owner = 0)
    {
        ASSERT_EQ(mkdir(Path(rel).c_str(), 0700), 0);
        ASSERT_EQ(chmod(Path(rel).c_str(), mode), 0);
        ASSERT_EQ(chown(Path(rel).c_str(), owner, 0), 0);
    }
    void File(const std::string& rel, mode_t mode, uid_t owner = 0)
    {
        const int fd = open(Path(rel).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(chmod(Path(rel).c_str(), mode), 0);
        ASSERT_EQ(chown(Path(rel).c_str(), owner, 0), 0);
    }
    void Link(const std::string& rel, const std::string& target, uid_t owner = 0)
    {
        ASSERT_EQ(symlink(target.c_str(), Path(rel).c_str()), 0);
        ASSERT_EQ(lchown(Path(rel).c_str(), owner, 0), 0);
    }

    yxtest::TempDir m_Dir{"trusted."};
};

TEST_F(TrustedOwners, PathsPassOnlyWhenNoOtherUserCanChangeThem)
{
    const struct {
        const char* rel;
        bool root;  // root alone
        bool extra; // root and the foreign owner
    } cases[] = {
        {"t/ok/file", true, true},
        {"t/ok", true, true},
        {"t/ok/missing", false, false},
        {"t/ok/file/below", false, false},
        {"t/groupw/file", false, false},    // a folder on the way others may write
        {"t/ok/groupw", false, false},      // a file others may write
        {"t/ok/foreign", false, true},      // a file of another owner
        {"t/foreigndir/file", false, true}, // a folder of another owner
        {"t/sticky/file", true, true},      // sticky folder, next component trusted
        {"t/sticky/foreign", false, true},  // sticky folder, next component foreign
        {"t/sticky", false, false},         // anyone may add names to it
        {"t/sticky/../ok/file", true, true},
        {"t/ok/link", true, true},
        {"t/ok/abslink", true, true},
        {"t/ok/tountrusted", false, false}, // the link's target is in an open folder
        {"t/ok/foreignlink", false, true},
        {"t/ok/loop", false, false},
        {"t/groupw/../ok/file", false, false}, // ".." out of an open folder is no better
    };
    const yxcTrustedOwners root;
    const yxcTrustedOwners extra(kForeign);
    for (const auto& c : cases) {
        EXPECT_EQ(root.IsTrustedPath(Path(c.rel)), c.root) << c.rel;
        EXPECT_EQ(extra.IsTrustedPath(Path(c.rel)), c.extra) << c.rel;
    }
    EXPECT_FALSE(root.IsTrustedPath(""));
}

// Why a path is refused: the first component that breaks the rule, its owner and mode, and the
// rule. Every refusal names one, and passing paths leave the fault untouched.
TEST_F(TrustedOwners, RefusalsNameTheFirstComponentAndItsRule)
{
    const struct {
        const char* rel;
        const char* at; // the component named, relative to the fixture
        const char* mode;
        const char* rule;
    } cases[] = {
        {"t/groupw/file", "t/groupw", "0775", "writable by group or others"},
        {"t/ok/groupw", "t/ok/groupw", "0664", "writable by group or others"},
        {"t/ok/foreign", "t/ok/foreign", "0644", "owned by someone other than root"},
        {"t/foreigndir/file", "t/foreigndir", "0755", "owned by someone other than root"},
        {"t/ok/missing", "t/ok/missing", nullptr, "does not exist"},
        {"t/ok/file/below", "t/ok/file", nullptr, "not a folder"},
        {"t/sticky", "t/sticky", "1777", "sticky folder"},
        {"t/ok/tountrusted", "t/groupw", "0775", "writable by group or others"},
        {"t/ok/loop", "t/ok/loop", "0777", "symbolic link too many"},
    };
    const yxcTrustedOwners root;
    for (const auto& c : cases) {
        yx::plat::yxsTrustFault fault;
        EXPECT_FALSE(root.CheckPath(Path(c.rel), &fault)) << c.rel;
        EXPECT_EQ(fault.path, Path(c.at)) << c.rel;
        EXPECT_EQ(fault.looked, c.mode != nullptr) << c.rel;
        EXPECT_NE(fault.rule.find(c.rule), std::string::npos) << c.rel << ": " << fault.rule;
        const std::string text = yx::plat::yxfTrustFaultText(fault);
        EXPECT_EQ(text.rfind(Path(c.at), 0), 0u) << text;
        if (c.mode != nullptr) {
            EXPECT_NE(text.find(std::string("mode ") + c.mode), std::string::npos) << text;
        }
    }
    yx::plat::yxsTrustFault fault;
    fault.rule = "untouched";
    EXPECT_TRUE(root.CheckPath(Path("t/ok/link"), &fault));
    EXPECT_EQ(fault.rule, "untouched");
    EXPECT_TRUE(root.CheckPath(Path("t/ok/file"), nullptr));
    EXPECT_FALSE(root.CheckPath("", &fault));
    EXPECT_NE(fault.rule.find("empty"), std::string::npos);
}

TEST_F(TrustedOwners, RelativePathsIncludeTheWorkingFolder)
{
    const yxcTrustedOwners root;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(Path("t/ok").c_str()), 0);
    EXPECT_TRUE(root.IsTrustedPath("file"));
    ASSERT_EQ(chdir(Path("t/groupw").c_str()), 0);
    EXPECT_FALSE(root.IsTrustedPath("file"));
    EXPECT_FALSE(root.IsTrustedPath("../ok/file"));
    ASSERT_EQ(chdir(saved), 0);
}

TEST(TrustedOwnersSet, RootAlwaysAndOneExtraAtMost)
{
    EXPECT_TRUE(yxcTrustedOwners().IsTrustedOwner(0));
    EXPECT_FALSE(yxcTrustedOwners().IsTrustedOwner(kForeign));
    EXPECT_FALSE(yxcTrustedOwners().IsTrustedOwner(static_cast<uid_t>(-1)));
    EXPECT_TRUE(yxcTrustedOwners(kForeign).IsTrustedOwner(kForeign));
    EXPECT_FALSE(yxcTrustedOwners(kForeign).IsTrustedOwner(kForeign + 1));
    EXPECT_FALSE(yxcTrustedOwners(static_cast<uid_t>(-1)).IsTrustedOwner(static_cast<uid_t>(-1)));
}

} // namespace
