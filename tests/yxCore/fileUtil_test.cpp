/*
 * Checks the static helpers of yxcFileUtil against real files in a temporary folder: existence,
 * delete, copy, move, hiding by rename, permission changes, line and whole-file reads and writes,
 * and version comparison. The fixture sets the umask to 022 for each test, so folders the helpers
 * create come out 0755 and file modes are predictable. Paths come from PathOf and results are read
 * back with the yxtest helpers, so each expectation looks at the file system itself, not only at
 * the returned flag.
 */
#include "yxCore/yxcFileUtil.h"

#include "yxCore/yxcBinary.h"
#include "yxCore/yxcStringList.h"
#include "yxTestTempDir.h"
#include "yxTestUmaskGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

using yxtest::Exists;
using yxtest::ModeOf;
using yxtest::ReadText;
using yxtest::WriteText;

using namespace yx::cmn;

namespace {

// Copies the list out in index order so whole contents compare in one EXPECT_EQ.
std::vector<std::string> Entries(const yxcStringList& list)
{
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        entries.push_back(list.GetString(i));
    }
    return entries;
}

std::string Bytes(const yxcBinary& buffer)
{
    // Builds the string from pointer and size so embedded zero bytes stay in.
    return std::string(reinterpret_cast<const char*>(buffer.GetBinary()), buffer.GetSize());
}

} // namespace

class FileUtilTest : public yxtest::TempDirTest {
protected:
    void Chmod(const std::string& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

private:
    // An umask of 022 clears group and other write bits from files and folders made during the
    // test.
    yxtest::UmaskGuard m_mask{022};
};

TEST_F(FileUtilTest, OnlyRegularFilesExist)
{
    WriteText(PathOf("file"), "x");
    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(PathOf("file").c_str(), PathOf("filelink").c_str()), 0);
    // A link counts when it leads to a regular file; a dangling link, a folder and a device do
    // not.
    ASSERT_EQ(::symlink(PathOf("nowhere").c_str(), PathOf("dangling").c_str()), 0);
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {PathOf("file"), true},
        {PathOf("filelink"), true},
        {PathOf("dir"), false},
        {PathOf("dangling"), false},
        {"/dev/null", false},
        {"", false},
        {PathOf("") + std::string("file\0x", 6), false},
    };
    // The last path has a zero byte after "file"; it must not be cut short to the existing file.
    for (const auto& t : cases) {
        EXPECT_EQ(yxcFileUtil::IsExists(t.path), t.exists) << t.path;
    }
}

TEST_F(FileUtilTest, DeleteRemovesFilesOnly)
{
    WriteText(PathOf("file"), "x");
    WriteText(PathOf("target"), "t");
    ASSERT_EQ(::symlink(PathOf("target").c_str(), PathOf("link").c_str()), 0);
    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);

    // Only the empty path fails; a missing path is nothing to delete and reports success.
    EXPECT_FALSE(yxcFileUtil::Delete(""));
    EXPECT_TRUE(yxcFileUtil::Delete(PathOf("missing")));
    EXPECT_TRUE(yxcFileUtil::Delete(PathOf("file")));
    EXPECT_FALSE(Exists(PathOf("file")));
    EXPECT_TRUE(yxcFileUtil::Delete(PathOf("dir"))) << "nothing to delete";
    EXPECT_TRUE(Exists(PathOf("dir")));
    EXPECT_TRUE(yxcFileUtil::Delete(PathOf("link")));
    EXPECT_FALSE(Exists(PathOf("link")));
    EXPECT_TRUE(Exists(PathOf("target"))) << "the link goes, not what it points at";
}

TEST_F(FileUtilTest, CopyHonoursOverwriteAndCarriesPermissions)
{
    WriteText(PathOf("a"), "source bytes");
    Chmod(PathOf("a"), 0640);
    WriteText(PathOf("b"), "old");
    Chmod(PathOf("b"), 0600);

    // Without overwrite an existing destination is refused and left as it was.
    EXPECT_FALSE(yxcFileUtil::Copy(PathOf("a"), PathOf("b"), false));
    EXPECT_EQ(ReadText(PathOf("b")), "old");

    EXPECT_TRUE(yxcFileUtil::Copy(PathOf("a"), PathOf("b"), true));
    EXPECT_EQ(ReadText(PathOf("b")), "source bytes");
    // The destination takes the source's 0640, not its own earlier 0600.
    EXPECT_EQ(ModeOf(PathOf("b")), 0640u);
    EXPECT_EQ(ReadText(PathOf("a")), "source bytes");
}

TEST_F(FileUtilTest, CopyIsExactOverSeveralChunks)
{
    std::string content;
    for (int i = 0; i < 3000; ++i) {
        // Because 131 is odd, every byte value appears, so a dropped, doubled or reordered chunk
        // changes the copy.
        content.push_back(static_cast<char>((i * 131) & 0xff));
    }
    WriteText(PathOf("big"), content);
    WriteText(PathOf("empty"), "");
    // Missing parent folders are created, with 0755 under the 022 umask.
    EXPECT_TRUE(yxcFileUtil::Copy(PathOf("big"), PathOf("new/folders/big"), false));
    EXPECT_EQ(ReadText(PathOf("new/folders/big")), content);
    EXPECT_EQ(ModeOf(PathOf("new/folders")), 0755u);
    // An empty source still yields an empty destination file.
    EXPECT_TRUE(yxcFileUtil::Copy(PathOf("empty"), PathOf("empty2"), false));
    EXPECT_TRUE(Exists(PathOf("empty2")));
    EXPECT_EQ(ReadText(PathOf("empty2")), "");
}

TEST_F(FileUtilTest, CopyRefusals)
{
    WriteText(PathOf("a"), "keep me");
    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(PathOf("a").c_str(), PathOf("alias").c_str()), 0);
    const struct {
        std::string source;
        std::string destination;
    } cases[] = {
        {"", PathOf("x")},
        {PathOf("a"), ""},
        {PathOf("missing"), PathOf("x")},
        {PathOf("dir"), PathOf("x")},
        {PathOf("a"), "b"},
        // Copying a file onto itself would empty it before reading it.
        {PathOf("a"), PathOf("a")},
        {PathOf("a"), PathOf("alias")},
        {PathOf("a"), PathOf("dir")},
    };
    // Each copy is refused: empty paths, a missing or folder source, a relative destination, the
    // source itself, a link back to it, or a folder as destination.
    for (const auto& t : cases) {
        EXPECT_FALSE(yxcFileUtil::Copy(t.source, t.destination, true)) << t.source << " -> " << t.destination;
    }
    EXPECT_EQ(ReadText(PathOf("a")), "keep me");
    // No refused case creates the destination on the way.
    EXPECT_FALSE(Exists(PathOf("x")));
}

TEST_F(FileUtilTest, CopyDropsSetIdBits)
{
    WriteText(PathOf("tool"), "#!/bin/sh\n");
    Chmod(PathOf("tool"), 06755);
    EXPECT_TRUE(yxcFileUtil::Copy(PathOf("tool"), PathOf("copy"), false));
    // The set-user-ID and set-group-ID bits of 06755 are dropped, leaving 0755.
    EXPECT_EQ(ModeOf(PathOf("copy")), 0755u);
}

TEST_F(FileUtilTest, MoveCreatesTheFolderAndHonoursOverwrite)
{
    WriteText(PathOf("a"), "A");
    // The missing folders x, x/y and x/y/z are made; the innermost comes out 0755.
    EXPECT_TRUE(yxcFileUtil::Move(PathOf("a"), PathOf("x/y/z/b"), false));
    EXPECT_FALSE(Exists(PathOf("a")));
    EXPECT_EQ(ReadText(PathOf("x/y/z/b")), "A");
    EXPECT_EQ(ModeOf(PathOf("x/y/z")), 0755u);

    WriteText(PathOf("c"), "C");
    // Without overwrite the move is refused and both files keep their text.
    EXPECT_FALSE(yxcFileUtil::Move(PathOf("c"), PathOf("x/y/z/b"), false));
    EXPECT_EQ(ReadText(PathOf("c")), "C");
    EXPECT_EQ(ReadText(PathOf("x/y/z/b")), "A");
    EXPECT_TRUE(yxcFileUtil::Move(PathOf("c"), PathOf("x/y/z/b"), true));
    EXPECT_EQ(ReadText(PathOf("x/y/z/b")), "C");

    EXPECT_FALSE(yxcFileUtil::Move(PathOf("missing"), PathOf("d"), true));
    WriteText(PathOf("e"), "E");
    // A relative destination or an empty path on either side is refused, and e stays put.
    EXPECT_FALSE(yxcFileUtil::Move(PathOf("e"), "e2", true));
    EXPECT_FALSE(yxcFileUtil::Move("", PathOf("e2"), true));
    EXPECT_FALSE(yxcFileUtil::Move(PathOf("e"), "", true));
    EXPECT_EQ(ReadText(PathOf("e")), "E");
}

TEST_F(FileUtilTest, SetHiddenRenamesWithALeadingDot)
{
    WriteText(PathOf("file"), "f");
    // Clearing hidden on a name without a leading dot changes nothing and still succeeds.
    EXPECT_TRUE(yxcFileUtil::SetHidden(PathOf("file"), false));
    EXPECT_TRUE(Exists(PathOf("file")));

    EXPECT_TRUE(yxcFileUtil::SetHidden(PathOf("file"), true));
    EXPECT_FALSE(Exists(PathOf("file")));
    EXPECT_EQ(ReadText(PathOf(".file")), "f");

    // Hiding an already hidden name succeeds without adding a second dot.
    EXPECT_TRUE(yxcFileUtil::SetHidden(PathOf(".file"), true));
    EXPECT_TRUE(Exists(PathOf(".file")));

    EXPECT_TRUE(yxcFileUtil::SetHidden(PathOf(".file"), false));
    EXPECT_EQ(ReadText(PathOf("file")), "f");

    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);
    EXPECT_TRUE(yxcFileUtil::SetHidden(PathOf("dir"), true));
    EXPECT_TRUE(Exists(PathOf(".dir")));

    EXPECT_FALSE(yxcFileUtil::SetHidden("", true));
    // A missing path fails and leaves no dotted name behind.
    EXPECT_FALSE(yxcFileUtil::SetHidden(PathOf("missing"), true));
    EXPECT_FALSE(Exists(PathOf(".missing")));
}

TEST_F(FileUtilTest, SetReadOnlyPermissionTable)
{
    WriteText(PathOf("f"), "x");
    const struct {
        bool readOnly;
        int who;
        mode_t expected;
    } cases[] = {
        {true, 6, 0444},  {true, 2, 0440},  {true, 4, 0404},  {true, 1, 0400},  {true, 0, 0400},
        {false, 2, 0660}, {false, 0, 0600}, {false, 1, 0600}, {false, 4, 0604}, {false, 6, 0664},
    };
    // Per the table, bit 2 adds the group and bit 4 the others, while 1 and 0 touch only the
    // owner; read-only gives each chosen class r, writable gives rw, and unchosen classes get
    // nothing, so {false, 4} gives 0604.
    for (const auto& t : cases) {
        EXPECT_TRUE(yxcFileUtil::SetReadOnly(PathOf("f"), t.readOnly, static_cast<yxeUsrFlag>(t.who)));
        EXPECT_EQ(ModeOf(PathOf("f")), t.expected) << t.readOnly << " " << t.who;
    }
    // The two named flags together give the same 0444 as the value 6.
    EXPECT_TRUE(yxcFileUtil::SetReadOnly(PathOf("f"), true, yxUSR_GROUP | yxUSR_OTHER));
    EXPECT_EQ(ModeOf(PathOf("f")), 0444u);
    EXPECT_FALSE(yxcFileUtil::SetReadOnly("", true, yxUSR_GROUP));
    EXPECT_FALSE(yxcFileUtil::SetReadOnly(PathOf("missing"), true, yxUSR_GROUP));
}

TEST_F(FileUtilTest, ReadLineAppendsEveryLine)
{
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b", ""}},
        {"a\r\nb", {"a\r", "b"}},
        {"", {""}},
        {"\n", {"", ""}},
        {"only", {"only"}},
        {std::string("x\0y\n\xff\xfe", 6), {std::string("x\0y", 3), "\xff\xfe"}},
    };
    // Lines split on \n only: a trailing \n adds a final empty line, \r stays in the text, an
    // empty file gives one empty line, and zero or high bytes pass through.
    for (const auto& t : cases) {
        WriteText(PathOf("lines"), t.content);
        yxcStringList list;
        // Read lines are appended after what the list already holds.
        list.Add("before");
        ASSERT_TRUE(yxcFileUtil::ReadLine(PathOf("lines"), list));
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), t.lines.begin(), t.lines.end());
        EXPECT_EQ(Entries(list), expected);
    }
}

TEST_F(FileUtilTest, ReadLineFailureLeavesTheListAlone)
{
    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);
    // A missing file, a folder and an empty path all fail without adding anything.
    for (const std::string& path : {PathOf("missing"), PathOf("dir"), std::string()}) {
        yxcStringList list;
        list.Add("before");
        EXPECT_FALSE(yxcFileUtil::ReadLine(path, list)) << path;
        EXPECT_EQ(Entries(list), std::vector<std::string>{"before"});
    }
}

TEST(VersionCompare, Table)
{
    const struct {
        const char* first;
        const char* second;
        int32_t expected;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.0", "1.0.0", 2},
        {"2,0", "2.0", 0},
        {"5", "6", 4},
        {"1.0", "", 4},
        {"", "1.0", 3},
        {"", "", 3},
        {"1.2,3", "1.2", 4},
        {"1.x", "1.0", 0},
        {"1.2.3", "1.2.3", 0},
        {"1.2.4", "1.2.3", 1},
        {"0.9", "1.0", 2},
        {"4294967295.0", "1.0", 1},
        {"1.0.1", "1.0", 1},
        {"1,2,3", "1,2,10", 2},
    };
    // Per the table, 0 means equal, 1 first higher and 2 second higher; parts compare as numbers,
    // so 1.10 beats 1.9 and 10 beats 3, a comma splits like a dot, and a longer version beats its
    // own prefix.
    for (const auto& t : cases) {
        EXPECT_EQ(yxcFileUtil::VersionCompare(t.first, t.second), t.expected)
            << t.first << " vs " << t.second;
    }
}

TEST_F(FileUtilTest, GetBinaryReadsWholeFiles)
{
    WriteText(PathOf("three"), std::string("a\0c", 3));
    WriteText(PathOf("empty"), "");
    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);

    yxcBinary buffer;
    EXPECT_TRUE(yxcFileUtil::GetBinary(PathOf("three"), buffer));
    EXPECT_EQ(Bytes(buffer), std::string("a\0c", 3));

    // An empty file fails like a missing one, a folder or an empty path.
    for (const std::string& path : {PathOf("empty"), PathOf("missing"), PathOf("dir"), std::string()}) {
        yxcBinary other;
        EXPECT_FALSE(yxcFileUtil::GetBinary(path, other)) << path;
    }
}

TEST_F(FileUtilTest, SetBinaryReplacesTheContent)
{
    WriteText(PathOf("f"), "0123456789");
    const uint8_t three[] = {'x', 0, 'z'};
    yxcBinary buffer;
    buffer.SetBinary(yxBINOWNER_COPY, three, sizeof(three));
    EXPECT_TRUE(yxcFileUtil::SetBinary(PathOf("f"), buffer));
    EXPECT_EQ(ReadText(PathOf("f")), std::string("x\0z", 3));

    // Missing folders on the way to the destination are created.
    EXPECT_TRUE(yxcFileUtil::SetBinary(PathOf("made/for/it"), buffer));
    EXPECT_EQ(ReadText(PathOf("made/for/it")), std::string("x\0z", 3));

    yxcBinary empty;
    // An empty buffer truncates the file to zero bytes rather than failing or deleting it.
    EXPECT_TRUE(yxcFileUtil::SetBinary(PathOf("f"), empty));
    EXPECT_TRUE(Exists(PathOf("f")));
    EXPECT_EQ(ReadText(PathOf("f")), "");

    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0755), 0);
    EXPECT_FALSE(yxcFileUtil::SetBinary(PathOf("dir"), empty))
        << "an empty buffer must not hide a failed open";
    // A relative path is refused and nothing is created in the working folder.
    EXPECT_FALSE(yxcFileUtil::SetBinary("relative", buffer));
    EXPECT_FALSE(Exists("relative"));
}
