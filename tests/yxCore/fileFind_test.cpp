/*
 * Checks how yxcFileFind walks a folder built by the yxTestTree fixture: which names a filter lets
 * through, how a path splits into a search folder and a filter, what each entry reports about
 * itself, and when a search ends. Walk collects names from FindFirst through the last FindNext. A
 * FindNext that returns false closes the search, clearing the root and the current entry and
 * putting the filter back to "*". Entries are examined through any link they name, so an entry
 * that cannot be examined stops FindFirst and is passed over by FindNext.
 */
#include "yxCore/yxcFileFind.h"

#include "yxTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

using yx::cmn::yxcFileFind;

namespace {

// Every name the search stops on, from FindFirst until FindNext gives false.
std::vector<std::string> Walk(yxcFileFind& finder, const std::string& path)
{
    std::vector<std::string> names;
    // Stops at the first false, so the vector holds names in the order the finder met them, with
    // any repeat kept.
    for (bool found = finder.FindFirst(path); found; found = finder.FindNext()) {
        names.push_back(finder.GetFileName());
    }
    return names;
}

} // namespace

class FileFindTest : public yxTestTree {
protected:
    void SetUp() override
    {
        yxTestTree::SetUp();
        // Counting "." and "..", the root then holds nine names, the count several tests expect
        // from an unfiltered walk.
        for (const char* name : {"a.txt", "b.TXT", "c", ".hidden", "d.tar.gz", "e.txt.bak"}) {
            MakeFile(name);
        }
        MakeDir("sub");
    }
};

TEST_F(FileFindTest, FiltersMatchLikeFnmatchWithoutFlags)
{
    const std::set<std::string> all{".",       "..",       "a.txt",     "b.TXT", "c",
                                    ".hidden", "d.tar.gz", "e.txt.bak", "sub"};
    const struct {
        std::string filter;
        std::set<std::string> names;
    } cases[] = {
        {"*", all},
        // "*.*" means everything, names without a dot too; anything longer is a plain pattern.
        {"*.*", all},
        {"*.* ", {}},
        {"*.TXT", {"b.TXT"}},
        {"*.txt", {"a.txt"}},
        {"*.txt*", {"a.txt", "e.txt.bak"}},
        // Without FNM_PERIOD a wildcard also matches a leading dot.
        {"*hidden", {".hidden"}},
        {"?hidden", {".hidden"}},
        {".*", {".", "..", ".hidden"}},
        {"[ab].*", {"a.txt", "b.TXT"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        yxcFileFind finder;
        finder.SetFilter(c.filter);
        // Each case uses a fresh finder so no filter or open search carries over.
        const std::vector<std::string> names = Walk(finder, Root());
        EXPECT_EQ(AsSet(names), c.names) << "filter \"" << c.filter << "\"";
        // Comparing the vector size with the set size catches a name reported twice.
        EXPECT_EQ(names.size(), c.names.size()) << "filter \"" << c.filter << "\"";
    }
}

TEST_F(FileFindTest, NamePartOfAPathIsTheFilterForOneSearch)
{
    yxcFileFind finder;
    // The name part "*.txt" becomes the filter and the rest the search folder; matching is
    // case-sensitive, so b.TXT is not found.
    ASSERT_TRUE(finder.FindFirst(At("*.txt")));
    EXPECT_EQ(finder.GetRootDir(), Root() + "/");
    EXPECT_EQ(finder.GetPathName(), At("a.txt"));
    EXPECT_FALSE(finder.FindNext());
    // A finished search is closed: no root, no entry, and the filter is "*" again.
    EXPECT_EQ(finder.GetRootDir(), "");
    EXPECT_EQ(finder.GetFileName(), "");
    EXPECT_EQ(finder.GetPathName(), "");
    EXPECT_EQ(finder.GetSize(), 0u);
    EXPECT_FALSE(finder.FindNext());
    // Nine names show that the closed search put the filter back to "*".
    EXPECT_EQ(Walk(finder, Root()).size(), 9u);

    // An existing file's own name is a filter like any other.
    EXPECT_EQ(Walk(finder, At("c")), std::vector<std::string>{"c"});
    // The name part goes through SetFilter, so "*.*" there means everything.
    EXPECT_EQ(Walk(finder, At("*.*")).size(), 9u);
    EXPECT_FALSE(finder.FindFirst(At("missing/*")));
    EXPECT_FALSE(finder.FindFirst(""));
    // A relative name without a folder part has no folder to search.
    EXPECT_FALSE(finder.FindFirst("*.txt"));
}

TEST_F(FileFindTest, SearchesTheResolvedFolder)
{
    // up inside sub links back to the root, so the reported folder must be the root, not sub/up.
    MakeLink(Root(), "sub/up");
    yxcFileFind finder;
    finder.SetFilter("c");
    // A path naming a folder is searched inside, using the filter set beforehand.
    ASSERT_TRUE(finder.FindFirst(At("sub/up")));
    EXPECT_EQ(finder.GetRootDir(), Root() + "/");
    EXPECT_EQ(finder.GetPathName(), At("c"));
}

TEST_F(FileFindTest, FilterSetDuringAnActiveSearchIsLostToTheNextOne)
{
    yxcFileFind finder;
    ASSERT_TRUE(finder.FindFirst(Root()));
    finder.SetFilter("*.txt");
    // FindFirst closes the active search first, which puts the filter back to "*".
    EXPECT_EQ(Walk(finder, Root()).size(), 9u);
}

TEST_F(FileFindTest, DotsAndHiddenNames)
{
    // ..x and ... start with a dot yet, per the table, count as neither dots nor hidden.
    MakeFile("..x");
    MakeFile("...");
    MakeDir(".hdir");
    struct Expect {
        bool dots, hidden, directory, normal;
    };
    const std::map<std::string, Expect> expected{
        {".", {true, false, true, false}},       {"..", {true, false, true, false}},
        {".hidden", {false, true, false, true}}, {".hdir", {false, true, true, false}},
        {"..x", {false, false, false, true}},    {"...", {false, false, false, true}},
        {"c", {false, false, false, true}},      {"sub", {false, false, true, false}},
    };
    yxcFileFind finder;
    std::set<std::string> seen;
    for (bool found = finder.FindFirst(Root()); found; found = finder.FindNext()) {
        const auto it = expected.find(finder.GetFileName());
        if (it == expected.end()) {
            // Names outside the table, such as a.txt, are walked past unchecked.
            continue;
        }
        seen.insert(it->first);
        EXPECT_EQ(finder.IsDots(), it->second.dots) << it->first;
        EXPECT_EQ(finder.IsHidden(), it->second.hidden) << it->first;
        EXPECT_EQ(finder.IsDirectory(), it->second.directory) << it->first;
        EXPECT_EQ(finder.IsNormal(), it->second.normal) << it->first;
    }
    // Every table name must have been visited, so a skipped entry fails here.
    EXPECT_EQ(seen.size(), expected.size());
    // Closed: every test is false.
    EXPECT_FALSE(finder.IsDots() || finder.IsHidden() || finder.IsDirectory() || finder.IsNormal());
}

TEST_F(FileFindTest, AttributesFollowLinksAndReadOnlyMeans0444)
{
    const struct {
        const char* name;
        mode_t mode;
        bool readOnly;
    } modes[] = {
        {"m0444", 0444, true},  {"m0440", 0440, false}, {"m0404", 0404, false}, {"m0400", 0400, false},
        {"m0644", 0644, false}, {"m0555", 0555, false}, {"m0445", 0445, false}, {"m4444", 04444, true},
    };
    // IsReadOnly holds only for 0444 and 04444: the set-user-ID bit is ignored, while a missing
    // read bit or any extra execute bit, as in 0440 or 0555, makes it false.
    for (const auto& m : modes) {
        MakeFile(m.name, "12345");
        ASSERT_EQ(::chmod(At(m.name).c_str(), m.mode), 0);
    }
    // A folder with mode 0444 also counts as read-only, as the kinds table expects.
    ASSERT_EQ(::chmod(At("sub").c_str(), 0444), 0);
    MakeLink(At("m0444"), "link");
    MakeFifo("fifo");
    ASSERT_EQ(::mknod(At("block").c_str(), S_IFBLK | 0600, makedev(7, 250)), 0);
    ASSERT_EQ(::mknod(At("char").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);

    for (const auto& m : modes) {
        yxcFileFind finder;
        ASSERT_TRUE(finder.FindFirst(At(m.name))) << m.name;
        EXPECT_EQ(finder.IsReadOnly(), m.readOnly) << m.name;
        EXPECT_TRUE(finder.IsNormal()) << m.name;
        // Each file holds the five bytes written by MakeFile.
        EXPECT_EQ(finder.GetSize(), 5u) << m.name;
    }
    const struct {
        const char* name;
        bool directory, normal, device, readOnly;
    } kinds[] = {
        {"sub", true, false, false, true},
        // The link's target answers, not the link.
        {"link", false, true, false, true},
        {"fifo", false, false, false, false},
        {"block", false, false, true, false},
        {"char", false, false, false, false},
    };
    for (const auto& k : kinds) {
        yxcFileFind finder;
        ASSERT_TRUE(finder.FindFirst(At(k.name))) << k.name;
        EXPECT_EQ(finder.IsDirectory(), k.directory) << k.name;
        EXPECT_EQ(finder.IsNormal(), k.normal) << k.name;
        // Only the block device counts as a device; the FIFO and the character device are neither
        // normal nor devices.
        EXPECT_EQ(finder.IsDevice(), k.device) << k.name;
        EXPECT_EQ(finder.IsReadOnly(), k.readOnly) << k.name;
        EXPECT_FALSE(finder.IsSystem()) << k.name;
        EXPECT_FALSE(finder.IsReParsePoint()) << k.name;
        EXPECT_EQ(finder.GetAlternateFileName(), "") << k.name;
    }
}

TEST_F(FileFindTest, SizeAboveFourGiB)
{
    // Five GiB plus three bytes, 5368709123, needs more than 32 bits, so a narrowed size would not
    // compare equal.
    const uint64_t size = (uint64_t{5} << 30) + 3;
    MakeFile("sparse");
    // truncate extends the file without writing any data.
    ASSERT_EQ(::truncate(At("sparse").c_str(), static_cast<off_t>(size)), 0);
    yxcFileFind finder;
    ASSERT_TRUE(finder.FindFirst(At("sparse")));
    EXPECT_EQ(finder.GetSize(), size);
}

TEST_F(FileFindTest, EntryThatCannotBeExaminedEndsFindFirstAndIsSkippedByFindNext)
{
    MakeDir("broken");
    // The link's target does not exist, so examining the entry through the link fails.
    MakeLink(At("nowhere"), "broken/dangling");
    MakeFile("broken/ok");
    yxcFileFind finder;
    // The only entry that matches cannot be examined: the search gives up.
    finder.SetFilter("dangling");
    EXPECT_FALSE(finder.FindFirst(At("broken")));
    EXPECT_EQ(finder.GetRootDir(), "");

    // With "*" the first entry read decides FindFirst; after that the dangling link is passed by.
    const std::vector<std::string> order = ReaddirOrder(At("broken"));
    // Four entries: ".", "..", dangling and ok.
    ASSERT_EQ(order.size(), 4u);
    std::vector<std::string> expected;
    // If readdir hands back the dangling link first, FindFirst fails and the walk is empty;
    // otherwise it yields every other name in readdir order.
    if (order.front() != "dangling") {
        for (const std::string& name : order) {
            if (name != "dangling") {
                expected.push_back(name);
            }
        }
    }
    EXPECT_EQ(Walk(finder, At("broken")), expected);
}
