/*
 * Exercises yxcDirUtil's folder listing, emptiness test and deletion on real trees that the
 * yxTestTree fixture builds with MakeDir, MakeFile, MakeFifo and MakeLink and addresses through
 * At. Listing results are read back through Entries, and AsSet is used where order within one
 * folder is not fixed. DirUtilDeleteTest adds a second folder outside the tree for links to point
 * into. After each Delete, ExpectOutsideIntact confirms every target outside is still there, which
 * shows the links were not followed.
 */
#include "yxCore/yxcDirUtil.h"

#include "yxCore/yxcStringList.h"
#include "yxTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

using yx::cmn::yxcDirUtil;
using yx::cmn::yxcStringList;

using DirUtilContentsTest = yxTestTree;

// GetFileList appends to the list it is given rather than replacing it, which is why "kept" stays
// at index 0 in the first check. Files of one folder may come back in any order, so they are
// compared as sets, and only the order between levels is fixed.
TEST_F(DirUtilContentsTest, GetFileListBreadthFirstAppending)
{
    MakeDir("d");
    MakeFile("d/f1");
    MakeFile("d/f2");
    MakeDir("d/s");
    MakeFile("d/s/g");
    MakeFile("d/s/g.txt");

    yxcStringList list;
    list.Add("kept");
    // With the last flag false, the subfolder d/s is listed after the folder's files but not
    // entered: four entries, counting "kept".
    yxcDirUtil::GetFileList(list, At("d"), "*", true, false);
    std::vector<std::string> entries = Entries(list);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], "kept");
    EXPECT_EQ(AsSet(std::vector<std::string>(entries.begin() + 1, entries.begin() + 3)),
              (std::set<std::string>{At("d/f1"), At("d/f2")}));
    EXPECT_EQ(entries[3], At("d/s"));

    list.RemoveAll();
    // With the last flag true, d's own files come first (indexes 0 and 1), then d/s at index 2,
    // then the files inside d/s: the walk lists a whole folder before going deeper.
    yxcDirUtil::GetFileList(list, At("d"), "*", true, true);
    entries = Entries(list);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2], At("d/s"));
    EXPECT_EQ(AsSet(std::vector<std::string>(entries.begin() + 3, entries.end())),
              (std::set<std::string>{At("d/s/g"), At("d/s/g.txt")}));

    list.RemoveAll();
    // No folder entry is listed here, yet g.txt is still found inside d/s, so going down into a
    // folder does not depend on its name matching the filter.
    yxcDirUtil::GetFileList(list, At("d"), "*.txt", false, true);
    EXPECT_EQ(Entries(list), std::vector<std::string>{At("d/s/g.txt")});

    list.RemoveAll();
    // A missing folder adds nothing and is not an error.
    yxcDirUtil::GetFileList(list, At("missing"), "*", true, true);
    EXPECT_TRUE(list.IsEmpty());
}

// Each case runs with both recursive values and expects the same answer. So a hidden file, a
// subfolder, a pipe, or a folder holding only an empty folder each make a folder non-empty either
// way, and a missing path counts as empty.
TEST_F(DirUtilContentsTest, IsEmptyCountsEveryKindOfEntry)
{
    for (const char* d : {"empty", "hidden", "subonly", "fifo", "nested", "nested/inner"}) {
        MakeDir(d);
    }
    MakeFile("hidden/.h");
    MakeDir("subonly/s");
    MakeFifo("fifo/pipe");
    const struct {
        std::string folder;
        bool empty;
    } cases[] = {
        {"empty", true},
        {"hidden", false},
        {"subonly", false},
        {"fifo", false},
        {"nested/inner", true},
        {"nested", false},
        {"missing", true},
        // A file is not a folder: its folder is searched with its name as the filter.
        {"hidden/.h", false},
    };
    for (const auto& c : cases) {
        for (const bool recursive : {false, true}) {
            EXPECT_EQ(yxcDirUtil::IsEmpty(At(c.folder), recursive), c.empty)
                << c.folder << " recursive " << recursive;
        }
    }
}

// SetUp fills the outside folder with a file, a folder and a file inside that folder, the three
// paths ExpectOutsideIntact checks.
class DirUtilDeleteTest : public yxTestTree {
protected:
    void SetUp() override
    {
        // The base SetUp must still run, because this override replaces it. The ASSERTs below end
        // the test early if the outside folder cannot be prepared.
        yxTestTree::SetUp();
        ASSERT_TRUE(m_outside.Ok());
        ASSERT_EQ(::mkdir(m_outside.PathOf("folder").c_str(), 0755), 0);
        for (const char* f : {"file", "folder/inner"}) {
            // creat makes an empty file with mode 0644 and returns a descriptor; closing it at
            // once leaves just the file, and close returning 0 confirms creat succeeded.
            ASSERT_EQ(::close(::creat(m_outside.PathOf(f).c_str(), 0644)), 0);
        }
    }

    void ExpectOutsideIntact() const
    {
        for (const char* f : {"file", "folder", "folder/inner"}) {
            EXPECT_TRUE(Exists(m_outside.PathOf(f))) << f;
        }
    }

    std::string Outside(const std::string& name) const { return m_outside.PathOf(name); }

private:
    // A member initializer builds it when the fixture is constructed, before SetUp runs, so SetUp
    // can check Ok() and fill it.
    yxtest::TempDir m_outside{"yxenum-keep-"};
};

// Delete must empty a tree that has read-only files (0444), folders without write permission
// (0555), a hidden folder, names that start with dots but are not "." or "..", and links to a
// file, a folder, nowhere, the tree itself and each other in a loop.
TEST_F(DirUtilDeleteTest, RemovesReadOnlyTreesAndLinksWithoutFollowing)
{
    for (const char* d : {"t", "t/ro", "t/ro/deeper", "t/.hid", "t/links"}) {
        MakeDir(d);
    }
    for (const char* f : {"t/f", "t/..x", "t/...", "t/ro/f", "t/ro/deeper/f", "t/.hid/f"}) {
        MakeFile(f, "data");
    }
    MakeLink(Outside("file"), "t/links/tofile");
    MakeLink(Outside("folder"), "t/links/tofolder");
    MakeLink(At("nowhere"), "t/links/dangling");
    // This link points back to t, so a walk that followed links would cycle.
    MakeLink(At("t"), "t/links/up");
    MakeLink("loop2", "t/links/loop1");
    MakeLink("loop1", "t/links/loop2");
    MakeLink(Outside("folder"), "t/ro/deeper/tofolder");
    for (const char* f : {"t/f", "t/ro/f", "t/ro/deeper/f"}) {
        ASSERT_EQ(::chmod(At(f).c_str(), 0444), 0);
    }
    for (const char* d : {"t/ro/deeper", "t/ro", "t/links"}) {
        ASSERT_EQ(::chmod(At(d).c_str(), 0555), 0);
    }

    EXPECT_TRUE(yxcDirUtil::Delete(At("t")));
    EXPECT_FALSE(Exists(At("t")));
    ExpectOutsideIntact();
}

TEST_F(DirUtilDeleteTest, FolderHoldingOnlyADanglingLinkIsDeleted)
{
    // Such a folder cannot be searched entry by entry with stat, yet it is still removed.
    MakeDir("d");
    MakeLink(At("nowhere"), "d/dangling");
    // A trailing separator on a folder path is accepted.
    EXPECT_TRUE(yxcDirUtil::Delete(At("d") + "/"));
    EXPECT_FALSE(Exists(At("d")));
}

TEST_F(DirUtilDeleteTest, LinkToAFolderIsRemovedNotItsTarget)
{
    MakeLink(Outside("folder"), "alias");
    MakeLink(Outside("folder"), "alias2");
    EXPECT_TRUE(yxcDirUtil::Delete(At("alias")));
    // A trailing "/" does not make it the target either.
    EXPECT_TRUE(yxcDirUtil::Delete(At("alias2") + "//"));
    EXPECT_FALSE(Exists(At("alias")));
    EXPECT_FALSE(Exists(At("alias2")));
    ExpectOutsideIntact();
}

// Delete returns true whenever there is nothing it must remove: an empty path or a missing one. It
// also returns true for a plain file, a dangling link or a link to a file at the top, and leaves
// those where they are.
TEST_F(DirUtilDeleteTest, NothingToDeleteIsSuccess)
{
    MakeFile("file", "x");
    MakeLink(At("nowhere"), "dangling");
    MakeLink(Outside("file"), "tofile");
    const struct {
        std::string path;
        bool stays;
    } cases[] = {
        {"", false}, {At("missing"), false}, {At("file"), true}, {At("dangling"), true}, {At("tofile"), true},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(yxcDirUtil::Delete(c.path)) << c.path;
        if (c.stays) {
            EXPECT_TRUE(Exists(c.path)) << c.path;
        }
    }
    ExpectOutsideIntact();
}

TEST_F(DirUtilDeleteTest, PipeInsideFailsAfterEverythingElseIsGone)
{
    // A pipe is no file to delete and no folder: it stays, so its folder cannot be removed.
    for (const char* d : {"t", "t/a", "t/a/b"}) {
        MakeDir(d);
    }
    for (const char* f : {"t/f1", "t/f2", "t/a/f", "t/a/b/f"}) {
        MakeFile(f);
    }
    MakeLink(Outside("folder"), "t/link");
    MakeFifo("t/pipe");
    // Delete reports failure but does not stop at the pipe: every other entry in t is removed
    // first, including the subfolder a with its contents and the link.
    EXPECT_FALSE(yxcDirUtil::Delete(At("t")));
    EXPECT_EQ(ReaddirOrder(At("t")).size(), 3u) << "only the pipe and the dots";
    EXPECT_TRUE(Exists(At("t/pipe")));
    ExpectOutsideIntact();

    // Deeper down, the failure stops the walk of each folder above it, and reaches the top.
    MakeDir("u");
    MakeDir("u/s");
    MakeFile("u/s/f");
    MakeFifo("u/s/pipe");
    EXPECT_FALSE(yxcDirUtil::Delete(At("u")));
    EXPECT_TRUE(Exists(At("u/s/pipe")));
    // The file beside the pipe is still removed before the failure is passed up.
    EXPECT_FALSE(Exists(At("u/s/f")));
}
