/*
 * Tests yxcPathScan, whose Scan walks a folder and calls the callback's HandleFile and
 * HandleDirectory for what it finds. The walk is breadth-first with each folder's files before its
 * sub-folders, and either handler can set stop to end it. Recorder logs every call as an Event and
 * can set stop at a chosen call. BreadthFirst rebuilds the expected order from ReaddirOrder, so
 * the checks follow whatever order the file system gives. Other tests cover link and start-path
 * resolution, searching each resolved folder once, the name filter, the ready-made callbacks,
 * entries that cannot be examined, and a start path that carries a pattern.
 */
#include "yxCore/yxcPathScan.h"

#include "yxCore/yxcStringList.h"
#include "yxTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using yx::cmn::yxcIsPathEmptyCallback;
using yx::cmn::yxcPathScan;
using yx::cmn::yxcPathScanCallback;
using yx::cmn::yxcStringList;

namespace {

// operator== and operator<< let gtest compare whole vectors of events and print the element that
// differs.
struct Event {
    char kind; // 'F' file, 'D' folder
    std::string path;
    bool operator==(const Event& other) const { return kind == other.kind && path == other.path; }
};

std::ostream& operator<<(std::ostream& out, const Event& event)
{
    return out << event.kind << ':' << event.path;
}

// Records every call; sets stop on the call numbered stopAt (from 0).
class Recorder : public yxcPathScan::yxcCallback {
public:
    explicit Recorder(int stopAt = -1) : m_stopAt(stopAt) {}

    void HandleDirectory(const std::string& path, bool& stop) override { Record('D', path, stop); }
    void HandleFile(const std::string& path, bool& stop) override { Record('F', path, stop); }

    std::vector<Event> events;
    bool stopSetOnEntry = false;

private:
    void Record(char kind, const std::string& path, bool& stop)
    {
        // Records whether the scanner ever passed stop in as true, which the tests require never
        // to happen.
        stopSetOnEntry = stopSetOnEntry || stop;
        // The size before push_back is this call's index, so stopAt 0 stops on the first call and
        // the default -1 never matches.
        if (static_cast<int>(events.size()) == m_stopAt) {
            stop = true;
        }
        events.push_back({kind, path});
    }

    int m_stopAt;
};

// stat follows links, so a link to a folder counts as a folder, and an entry stat cannot examine
// counts as a file.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::set<std::string> PathsOf(const std::vector<Event>& events, char kind)
{
    std::set<std::string> paths;
    for (const Event& event : events) {
        if (event.kind == kind) {
            paths.insert(event.path);
        }
    }
    return paths;
}

} // namespace

class PathScanTest : public yxTestTree {
protected:
    // The order the scan promises, from what readdir reports for a tree without links: a
    // folder's files, then its sub-folders, then each sub-folder's own in the order found.
    std::vector<Event> BreadthFirst(bool recursive) const
    {
        std::vector<Event> events;
        std::deque<std::string> queue{Root()};
        while (!queue.empty()) {
            const std::string folder = queue.front();
            queue.pop_front();
            const std::vector<std::string> names = ReaddirOrder(folder);
            for (const std::string& name : names) {
                // "." and ".." stat as folders, so they drop out of the file list here without a
                // name check.
                if (!IsFolder(folder + "/" + name)) {
                    events.push_back({'F', folder + "/" + name});
                }
            }
            for (const std::string& name : names) {
                if (name != "." && name != ".." && IsFolder(folder + "/" + name)) {
                    events.push_back({'D', folder + "/" + name});
                    queue.push_back(folder + "/" + name);
                }
            }
            // Without recursion only the root's own listing is used, so sub-folders are reported
            // but not entered.
            if (!recursive) {
                break;
            }
        }
        return events;
    }

    void MakeDeepTree() const
    {
        // Six folders and nine files give the 15 calls expected below; ".f3" shows that names
        // starting with a dot are included.
        for (const char* d : {"A", "B", "A/AA", "A/AB", "A/AA/AAA", "B/BA"}) {
            MakeDir(d);
        }
        for (const char* f :
             {"f1", "f2", ".f3", "A/a1", "A/a2", "A/AA/aa1", "A/AA/AAA/aaa1", "B/b1", "B/BA/ba1"}) {
            MakeFile(f);
        }
    }
};

TEST_F(PathScanTest, BreadthFirstFilesBeforeSubFolders)
{
    MakeDeepTree();
    for (const bool recursive : {true, false}) {
        Recorder recorder;
        yxcPathScan scan;
        scan.Scan(Root(), recorder, recursive);
        EXPECT_EQ(recorder.events, BreadthFirst(recursive)) << "recursive " << recursive;
        EXPECT_FALSE(recorder.stopSetOnEntry);
    }
    // Spot check of the oracle itself: the deepest file is the last call.
    Recorder recorder;
    yxcPathScan().Scan(Root(), recorder, true);
    ASSERT_EQ(recorder.events.size(), 15u);
    // aaa1 sits in the deepest folder, which is queued last, so its file is the final call.
    EXPECT_EQ(recorder.events.back(), (Event{'F', At("A/AA/AAA/aaa1")}));
}

TEST_F(PathScanTest, PathsAreResolvedWithoutTrailingSeparator)
{
    MakeDir("real");
    MakeFile("real/file");
    MakeDir("real/sub");
    // MakeLink takes the target first, so "alias" points at "real".
    MakeLink(At("real"), "alias");
    Recorder recorder;
    // The start path goes through a link and ends with a separator, yet the events carry the
    // resolved "real/..." paths with single separators.
    yxcPathScan().Scan(At("alias/"), recorder, false);
    const std::vector<Event> expected{{'F', At("real/file")}, {'D', At("real/sub")}};
    EXPECT_EQ(recorder.events, expected);

    Recorder missing;
    // A start path that does not exist produces no calls.
    yxcPathScan().Scan(At("missing"), missing, true);
    EXPECT_TRUE(missing.events.empty());
}

TEST_F(PathScanTest, LinksBackToAncestorsAndSharedTargetsAreSearchedOnce)
{
    // The outside folder lies beyond the tree, so its contents have resolved paths that differ
    // from the link paths used to reach them.
    yxtest::TempDir outside("yxenum-out-");
    ASSERT_TRUE(outside.Ok());
    ASSERT_EQ(::mkdir(outside.PathOf("o").c_str(), 0755), 0);
    // "../o" seen from "o/again" leads back to "o" itself, forming a cycle.
    ASSERT_EQ(::symlink("../o", outside.PathOf("o/again").c_str()), 0);
    for (const char* f : {"top", "o/of"}) {
        ASSERT_EQ(::close(::creat(outside.PathOf(f).c_str(), 0644)), 0);
    }
    // realpath fills the PATH_MAX buffer, then the string is cut at the first NUL to the resolved
    // outside root, the form in which the scan reports that folder's contents.
    std::string outsideRoot(PATH_MAX, '\0');
    ASSERT_NE(::realpath(outside.Path().c_str(), &outsideRoot[0]), nullptr);
    outsideRoot.resize(outsideRoot.find('\0'));

    MakeFile("r1");
    MakeDir("A");
    MakeFile("A/a1");
    // "up" leads to the root and "self" to A itself, both already searched, so they are reported
    // but not entered.
    MakeLink(Root(), "A/up");
    MakeLink(".", "A/self");
    MakeLink(outside.Path(), "A/ext");
    MakeLink(outside.Path(), "A/ext2");
    Recorder recorder;
    yxcPathScan().Scan(Root(), recorder, true);

    // Every folder found is handed over once, link or not; each resolved folder is searched once.
    const std::set<std::string> folders{At("A"), At("A/up"), At("A/self"), At("A/ext"), At("A/ext2")};
    // Only one of the two links to the outside folder is searched (the count below shows no
    // repeat), and what it holds is handed over under its resolved path. Its "o/again" leads
    // back to "o", which is not searched again.
    std::set<std::string> expectedFolders = folders;
    expectedFolders.insert(outsideRoot + "/o");
    expectedFolders.insert(outsideRoot + "/o/again");
    EXPECT_EQ(PathsOf(recorder.events, 'D'), expectedFolders);
    const std::set<std::string> expectedFiles{At("r1"), At("A/a1"), outsideRoot + "/top",
                                              outsideRoot + "/o/of"};
    EXPECT_EQ(PathsOf(recorder.events, 'F'), expectedFiles);
    // The sets above would hide repeats; the equal total shows no path was reported twice.
    EXPECT_EQ(recorder.events.size(), expectedFolders.size() + expectedFiles.size());
}

TEST_F(PathScanTest, StopFromEitherHandlerEndsTheScanAtOnce)
{
    MakeDeepTree();
    Recorder full;
    yxcPathScan().Scan(Root(), full, true);
    ASSERT_EQ(full.events.size(), 15u);
    // A run that stops at call n must record exactly the first n + 1 calls of the full run: the
    // call that sets stop is still logged, and nothing follows it.
    for (size_t stopAt = 0; stopAt < full.events.size(); ++stopAt) {
        Recorder recorder(static_cast<int>(stopAt));
        yxcPathScan().Scan(Root(), recorder, true);
        const std::vector<Event> prefix(full.events.begin(),
                                        full.events.begin() + static_cast<long>(stopAt) + 1);
        EXPECT_EQ(recorder.events, prefix) << "stop at " << full.events[stopAt];
        EXPECT_FALSE(recorder.stopSetOnEntry);
    }
}

TEST_F(PathScanTest, FilterAppliesToFilesWithTheThreeCharacterExtensionRule)
{
    for (const char* f : {"x.htm", "y.html", "a.bxyzc", "abc", "q.txt", "n.htm.bak"}) {
        MakeFile(f);
    }
    // The folder name matches "*.htm", yet it is reported for every filter, including those it
    // does not match.
    MakeDir("sub.htm");
    MakeDir("plain");
    MakeFile("plain/p.htm");
    const std::set<std::string> all{"x.htm", "y.html", "a.bxyzc", "abc", "q.txt", "n.htm.bak", "plain/p.htm"};
    // Each case lists the files a filter must select; "" selects none, while "*" and "*.*" select
    // every file, including "abc", which has no dot.
    const struct {
        std::string filter;
        std::set<std::string> files;
    } cases[] = {
        {"*.htm", {"x.htm", "plain/p.htm"}},
        // Four characters after the last dot: no extension rule.
        {"*.htm*", {"x.htm", "y.html", "n.htm.bak", "plain/p.htm"}},
        // "a.bxyzc" matches the pattern but has five characters after its last dot.
        {"a.b*c", {}},
        {"a.*c", {"a.bxyzc"}},
        {"abc", {"abc"}},
        {"*.tx?", {"q.txt"}},
        {"*.*", all},
        {"*", all},
        {"", {}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        yxcPathScan().Scan(Root(), c.filter, recorder, true);
        std::set<std::string> expected;
        for (const std::string& f : c.files) {
            expected.insert(At(f));
        }
        EXPECT_EQ(PathsOf(recorder.events, 'F'), expected) << "filter \"" << c.filter << "\"";
        // Folders are found with "*" whatever the filter.
        EXPECT_EQ(PathsOf(recorder.events, 'D'), (std::set<std::string>{At("sub.htm"), At("plain")}))
            << "filter \"" << c.filter << "\"";
    }
}

TEST_F(PathScanTest, ReadyMadeCallbacks)
{
    MakeDir("s");
    MakeDir("s/t");
    MakeFile("s/t/g");
    // No file at the top: the first file is deep, and the folders before it are listed.
    yxcStringList list;
    // The entry added first stays, so the callback adds to the list rather than replacing it.
    list.Add("kept");
    yxcPathScanCallback firstFile(true, true, list);
    yxcPathScan().Scan(Root(), firstFile, true);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"kept", At("s"), At("s/t"), At("s/t/g")}));

    yxcStringList filesOnly;
    MakeFile("s/h");
    // With both flags false only file paths go into the list; they are compared as a set because
    // their order follows readdir.
    yxcPathScanCallback noFolders(false, false, filesOnly);
    yxcPathScan().Scan(Root(), noFolders, true);
    EXPECT_EQ(AsSet(Entries(filesOnly)), (std::set<std::string>{At("s/h"), At("s/t/g")}));

    // IsEmpty is true before any scan, and one file in "s/t" is enough to make it false.
    yxcIsPathEmptyCallback empty;
    EXPECT_TRUE(empty.IsEmpty());
    yxcPathScan().Scan(At("s/t"), empty, false);
    EXPECT_FALSE(empty.IsEmpty());
}

TEST_F(PathScanTest, EntryThatCannotBeExaminedEndsASearchOnlyBeforeItsFirstMatch)
{
    // What is expected follows from the order readdir gives; several names make it likely
    // that both outcomes occur on a file system that orders entries by a hash of the name.
    for (int i = 0; i < 16; ++i) {
        const std::string d = "d" + std::to_string(i);
        const std::string dangling = "dangling" + std::to_string(i);
        const std::string file = "file" + std::to_string(i);
        const std::string sub = "sub" + std::to_string(i);
        MakeDir(d);
        // The link's target does not exist, so stat cannot examine the entry.
        MakeLink(At("nowhere"), d + "/" + dangling);
        MakeFile(d + "/" + file);
        MakeDir(d + "/" + sub);
        // The order is read back for each folder so that the expected outcome follows the real
        // listing.
        const std::vector<std::string> order = ReaddirOrder(At(d));
        const auto before = [&](const std::string& a, const std::string& b) {
            return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
        };
        // The folder search matches whatever comes first; so does the file search with "*".
        const bool foldersGiveUp = order.front() == dangling;
        const struct {
            std::string filter;
            bool filesGiveUp;
        } cases[] = {
            {"*", foldersGiveUp},
            {file, before(dangling, file)},
        };
        for (const auto& c : cases) {
            Recorder recorder;
            yxcPathScan().Scan(At(d), c.filter, recorder, false);
            std::vector<Event> expected;
            // Files come before folders in the scan, so the file is expected first, then the
            // sub-folder, each only if its search did not give up.
            if (!c.filesGiveUp) {
                expected.push_back({'F', At(d + "/" + file)});
            }
            if (!foldersGiveUp) {
                expected.push_back({'D', At(d + "/" + sub)});
            }
            EXPECT_EQ(recorder.events, expected)
                << "filter \"" << c.filter << "\", order " << testing::PrintToString(order);
        }
    }
}

TEST_F(PathScanTest, StartPathThatIsNoFolderFiltersBothSearchesByItsName)
{
    MakeDir("p");
    MakeFile("p/a.txt");
    MakeFile("p/b.dat");
    MakeDir("p/sub.txt");
    MakeFile("p/sub.txt/inner.txt");
    MakeDir("p/other");
    Recorder recorder;
    // The start path names no folder: its folder part "p" is scanned and "*.txt" keeps only
    // matching files and sub-folders, so "b.dat" and "other" never appear, and recursion enters
    // "sub.txt" to find "inner.txt".
    yxcPathScan().Scan(At("p/*.txt"), "*", recorder, true);
    EXPECT_EQ(PathsOf(recorder.events, 'F'),
              (std::set<std::string>{At("p/a.txt"), At("p/sub.txt/inner.txt")}));
    EXPECT_EQ(PathsOf(recorder.events, 'D'), std::set<std::string>{At("p/sub.txt")});
}
