/*
 * Tests yxcPathUtil in two parts. The string helpers are checked against tables of inputs and
 * expected outputs, and they never touch the disk. GetAbsolutePathName is checked on a temporary
 * tree made by the AbsolutePath fixture from yxtest::TempDirTest, against ::realpath through
 * RealPath. Further tests cover mask tokens such as "$loghome$", the output left on failure, and
 * the program's own module path.
 */
#include "yxCore/yxcPathUtil.h"

#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using yx::cmn::yxcPathUtil;
using yx::cmn::yxString;

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

struct PairCase {
    const char* first;
    const char* second;
    const char* expected;
};

std::string RealPath(const std::string& path)
{
    // realpath writes at most PATH_MAX bytes into the buffer; on failure RealPath returns an empty
    // string, which callers rule out with ASSERT_FALSE where it matters.
    char buffer[PATH_MAX] = {};
    return ::realpath(path.c_str(), buffer) == nullptr ? std::string() : std::string(buffer);
}

} // namespace

TEST(PathText, AppendAndRemoveSeparator)
{
    // AppendSeparator trims surrounding spaces before adding one "/", and leaves "" and "/" as
    // they are.
    const TextCase appended[] = {
        {"/a/b", "/a/b/"},
        {"/a/b/", "/a/b/"},
        {" /a/b ", "/a/b/"},
        {"", ""},
        {"/", "/"},
        {"a", "a/"},
        {"  ", "  /"} /* all spaces: Trim keeps them */,
    };
    for (const TextCase& t : appended) {
        EXPECT_EQ(yxcPathUtil::AppendSeparator(t.input), t.expected) << '"' << t.input << '"';
    }
    // Only one trailing separator is removed: "/a/b//" keeps one, and "/" becomes "".
    const TextCase removed[] = {
        {"/a/b/", "/a/b"}, {"/a/b//", "/a/b/"}, {"/", ""}, {"", ""}, {" /a/ ", "/a"}, {"a", "a"},
    };
    for (const TextCase& t : removed) {
        EXPECT_EQ(yxcPathUtil::RemoveSeparator(t.input), t.expected) << '"' << t.input << '"';
    }
}

TEST(PathText, AppendPath)
{
    // An empty first part gives "" rather than the second part, and a leading "/" on the second
    // part is not merged: "a/" + "/b" = "a//b".
    const PairCase cases[] = {
        {"", "b", ""},      {"/a", "b", "/a/b"},  {"/a/", "b", "/a/b"},
        {"/a/", "", "/a/"}, {"a/", "/b", "a//b"}, {"a", "b c", "a/b c"},
    };
    for (const PairCase& t : cases) {
        EXPECT_EQ(yxcPathUtil::AppendPath(t.first, t.second), t.expected) << t.first << " + " << t.second;
    }
}

TEST(PathText, DirectoryName)
{
    // The directory part keeps its trailing separator, and a bare name has none, so the result is
    // "".
    const TextCase cases[] = {
        {"kelinfo.yxc", ""}, {"/", "/"},  {"", ""},      {"/a/b/c.txt", "/a/b/"},
        {"/a/b/", "/a/b/"},  {"/x", "/"}, {"a/b", "a/"},
    };
    for (const TextCase& t : cases) {
        EXPECT_EQ(yxcPathUtil::GetDirectoryName(t.input), t.expected) << t.input;
    }
}

TEST(PathText, FileName)
{
    struct Case {
        const char* path;
        bool keepExtension;
        const char* expected;
    };
    // Without the extension only the last dot's suffix is dropped ("a.tar.gz" gives "a.tar"), and
    // a name that is all extension, like ".hidden", gives "".
    const Case cases[] = {
        {"/a/b/", true, ""},          {"a", false, "a"},           {"/x/.hidden", false, ""},
        {"/x/a.b.c", false, "a.b"},   {"/x/a.b.c", true, "a.b.c"}, {"", true, ""},
        {"a.tar.gz", false, "a.tar"}, {"README", false, "README"}, {"/a.d/file", false, "file"},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(yxcPathUtil::GetFileName(t.path, t.keepExtension), t.expected) << t.path;
    }
}

TEST(PathText, ExtensionAndChangeExtension)
{
    // The extension starts at the last dot of the last component and includes the dot, so
    // ".profile" is all extension and "x." gives ".".
    const TextCase extensions[] = {
        {"/a/b.txt", ".txt"}, {"/a.d/file", ""}, {"/a/.profile", ".profile"}, {"", ""},
        {"a.b/c", ""},        {"x.", "."},
    };
    for (const TextCase& t : extensions) {
        EXPECT_EQ(yxcPathUtil::GetExtension(t.input), t.expected) << t.input;
    }
    const PairCase changed[] = {
        {"/a/b.txt", ".bak", "/a/b.bak"},
        {"/a/b", ".bak", "/a/b.bak"},
        {"/a.d/b", ".bak", "/a.bak"},
        {"a.b/c", ".d", "a.d"},
        {"", ".x", ""},
        {"/a/b.txt", "", "/a/b"},
    };
    for (const PairCase& t : changed) {
        EXPECT_EQ(yxcPathUtil::ChangeExtension(t.first, t.second), t.expected) << t.first;
    }
}

TEST(PathText, RootSeparatorAndPlatformAnswers)
{
    // Any non-empty path, relative ones included, has the root "/".
    EXPECT_EQ(yxcPathUtil::GetPathRoot("x"), "/");
    EXPECT_EQ(yxcPathUtil::GetPathRoot(""), "");
    EXPECT_EQ(yxcPathUtil::GetDirectorySeparator(), '/');
    yxString output = "kept";
    // The answer is false and the output argument keeps its old value.
    EXPECT_FALSE(yxcPathUtil::IsNetworkPath("//server/share", output));
    EXPECT_EQ(output, "kept");
    EXPECT_EQ(yxcPathUtil::GetAlternatePathName("/a/b"), "");
}

TEST(PathText, ExtractRelativePath)
{
    // The base's prefix and the separators around it are dropped; a case difference or a base that
    // is not a prefix gives "", and backslashes count as separators, so "/a" with "/a\\b\\" gives
    // "b".
    const PairCase cases[] = {
        {"/a/b", "/a/b/c/d/", "c/d"}, {"/a/b/", "/a/b/c", "c"}, {"/a", "/a", ""}, {"/A", "/a/b", ""},
        {"/a", "/ab/c", "b/c"},       {"/a/b/c", "/a", ""},     {"", "/x/", "x"}, {"/a", "/a\\b\\", "b"},
        {"/b", "/a/b", ""},
    };
    for (const PairCase& t : cases) {
        EXPECT_EQ(yxcPathUtil::ExtractRelativePath(t.first, t.second), t.expected)
            << t.first << " | " << t.second;
    }
}

TEST(PathText, DirectoryAndFileNameRebuildThePath)
{
    // A newline and bytes that are not valid UTF-8 show that splitting and joining work on bytes.
    const char* paths[] = {"/a/b/c.txt",           "/a/b/", "/x", "/", "a/b", "rel/dir/.hidden",
                           "/sp ace/n\nl/\xff\xfe"};
    for (const char* path : paths) {
        // The directory part keeps its separator, so AppendPath adds none: "/a/b/" + "c.txt"
        // rebuilds "/a/b/c.txt".
        EXPECT_EQ(yxcPathUtil::AppendPath(yxcPathUtil::GetDirectoryName(path),
                                          yxcPathUtil::GetFileName(path, true)),
                  path);
    }
}

class AbsolutePath : public yxtest::TempDirTest {
protected:
    void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }
    void MakeLink(const std::string& target, const std::string& link)
    {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    }
};

TEST_F(AbsolutePath, ResolvesDotsRepeatsAndLinks)
{
    MakeFolder(PathOf("sub"));
    MakeLink(PathOf("sub"), PathOf("link"));
    // Every input below, plain, with dots, repeated separators or through the link, must give this
    // one resolved string, with no trailing separator.
    const std::string expected = RealPath(PathOf("sub"));
    ASSERT_FALSE(expected.empty());
    const std::string inputs[] = {PathOf("sub"),     PathOf("sub/"), PathOf("sub/../sub/"),
                                  PathOf("./sub//"), PathOf("link"), PathOf("link/.")};
    for (const std::string& input : inputs) {
        yxString out;
        EXPECT_TRUE(yxcPathUtil::GetAbsolutePathName(input, out)) << input;
        EXPECT_EQ(out, expected) << input;
    }
    yxString root;
    // ".." from /tmp reaches the root, whose only character is the separator that stays.
    EXPECT_TRUE(yxcPathUtil::GetAbsolutePathName("/tmp/../", root));
    EXPECT_EQ(root, "/");
}

TEST_F(AbsolutePath, InputLongerThanTheLimitThatResolvesShort)
{
    // PathOf("") ends in a separator, which is popped so each "/." adds one step; the input grows
    // past PATH_MAX yet resolves to the short temp root.
    std::string longDots = PathOf("");
    longDots.pop_back();
    while (longDots.size() <= PATH_MAX + 10) {
        longDots += "/.";
    }
    yxString out;
    EXPECT_TRUE(yxcPathUtil::GetAbsolutePathName(longDots, out));
    EXPECT_EQ(out, RealPath(PathOf("")));
}

TEST_F(AbsolutePath, OddButValidNames)
{
    // The folder name holds a space, a newline and bytes that are not valid UTF-8, and must still
    // resolve.
    const std::string name = "a b\nc\xff\xfe";
    MakeFolder(PathOf(name));
    yxString out;
    EXPECT_TRUE(yxcPathUtil::GetAbsolutePathName(PathOf(name), out));
    EXPECT_EQ(out, RealPath(PathOf(name)));
}

TEST_F(AbsolutePath, FailuresLeaveTheOutputEmpty)
{
    MakeLink(PathOf("nowhere"), PathOf("dangling"));
    // The two links point at each other, so following them never ends in a real path.
    MakeLink(PathOf("loop2"), PathOf("loop1"));
    MakeLink(PathOf("loop1"), PathOf("loop2"));
    // Nine characters per step grow the path past PATH_MAX + 10.
    std::string longPath = "/";
    while (longPath.size() <= PATH_MAX + 10) {
        longPath += "abcdefgh/";
    }
    const std::string inputs[] = {
        "",
        "/no/such/file",
        PathOf("dangling"),
        PathOf("loop1"),
        PathOf("loop1/x"),
        longPath,
        std::string(PathOf("").c_str()) + std::string("\0x", 2),
    };
    for (const std::string& input : inputs) {
        // Starting from "stale" shows that each failure empties the output.
        yxString out = "stale";
        EXPECT_FALSE(yxcPathUtil::GetAbsolutePathName(input, out)) << input.size();
        EXPECT_EQ(out, "") << input.size();
    }
}

TEST_F(AbsolutePath, UnknownMaskTokenExpandsToNothingEverywhere)
{
    MakeFolder(PathOf("dir"));
    // "$A$dir" is a real folder name, so it resolves only if that text stays as it is.
    MakeFolder(PathOf("$A$dir"));
    yxString out;
    // Every "$a$" goes, also inside the path; "$A$" is another token and stays.
    EXPECT_TRUE(yxcPathUtil::GetAbsolutePathName("$a$" + PathOf("$a$dir"), out));
    EXPECT_EQ(out, RealPath(PathOf("dir")));
    EXPECT_TRUE(yxcPathUtil::GetAbsolutePathName("$a$" + PathOf("$A$dir"), out));
    EXPECT_EQ(out, RealPath(PathOf("$A$dir")));
}

TEST_F(AbsolutePath, UnresolvedMaskedPathStaysInTheOutput)
{
    yxString out;
    // The unknown token "$other$" expands to nothing; resolution then fails, yet the expanded path
    // is left in the output.
    EXPECT_FALSE(yxcPathUtil::GetAbsolutePathName("$other$/no/such/yx", out));
    EXPECT_EQ(out, "/no/such/yx");
    // Token names match without regard to case, so "$LogHome$" expands like "$loghome$".
    EXPECT_FALSE(yxcPathUtil::GetAbsolutePathName("$LogHome$/no/such/yx", out));
    EXPECT_EQ(out, yxcPathUtil::GetMaskPath("$loghome$") + "/no/such/yx");
}

TEST_F(AbsolutePath, UnclosedTokenIsARelativePath)
{
    // Without a closing "$" the name is read as a relative path, so the cwd is moved to the root
    // and restored before any check can end the test.
    MakeFolder(PathOf("$loghome"));
    char previous[PATH_MAX] = {};
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(::chdir(Root().c_str()), 0);
    yxString out;
    const bool resolved = yxcPathUtil::GetAbsolutePathName("$loghome", out);
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(out, RealPath(PathOf("$loghome")));
}

TEST(MaskPath, OnlyTheLogHomeTokenIsKnown)
{
    // Only the log-home token expands; "$LOGHOME$" must match the expansion of yxPATH_LOGHOME, and
    // unknown or unclosed tokens give "".
    EXPECT_EQ(yxcPathUtil::GetMaskPath("$home$"), "");
    EXPECT_EQ(yxcPathUtil::GetMaskPath(""), "");
    EXPECT_EQ(yxcPathUtil::GetMaskPath("$loghome"), "");
    EXPECT_EQ(yxcPathUtil::GetMaskPath("$LOGHOME$"), yxcPathUtil::GetMaskPath(yx::cmn::yxPATH_LOGHOME));
    const yxString home = yxcPathUtil::GetMaskPath("$loghome$");
    // With nobody at the console the answer is empty; otherwise a folder path without a
    // trailing separator.
    if (!home.empty()) {
        EXPECT_EQ(home[0], '/');
    }
}

TEST(ModulePath, MainAndCurrentModuleAreThisProgram)
{
    const yxString main = yxcPathUtil::GetMainModulePathName();
    ASSERT_FALSE(main.empty());
    // program_invocation_name holds the path the program was started with; realpath makes it
    // absolute for comparison.
    EXPECT_EQ(main, RealPath(program_invocation_name));
    EXPECT_EQ(yxcPathUtil::GetFileName(main, true), "yxCore_pathUtil_test");
    // The library is linked statically, so its code lives in the program itself.
    EXPECT_EQ(yxcPathUtil::GetCurrentModulePathName(), main);
}
