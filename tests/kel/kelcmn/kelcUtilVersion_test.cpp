// Version records: reading, setting, removing and raising, and the atomic rewrite of the
// information file.
#include "kelTestNames.h"
#include "kelcUtil.h"
#include "kelcUtilTestTree.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "yxXml/yxcMarkup.h"

using kelutiltest::Expand;
using kelutiltest::kUninstRel;
using kelutiltest::ProductTree;
using kelutiltest::Sha256Hex;
using yx::cmn::yxcMarkup;

namespace {

// The uninstaller's content; its SHA-256 fills {H}, so rewriting the file with anything else
// breaks the match with the recorded hash.
const std::string kUninstBody = "uninstaller executable, build 17\n";
// The agent's content, whose SHA-256 fills {A}.
const std::string kAgentBody = "agent\n";

// Three directory entries in this order: one with an empty path and a nameless record carrying a
// non-matching hash, then the uninstaller folder with "helper" at index 0 and "keluninst" at index
// 1, then the agent folder with the short version "3.1". {BAD} becomes 64 'b' characters: it has
// the length of a SHA-256 hex digest but matches no content. The policy-level version is what
// GetVersion reports for the information file itself.
const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<policy>\n"
    "<version>0001.0005.0000.0000</version>\n"
    "<files_info>\n"
    "<directory_info name=\"keluninst\" path=\"\">"
    "<file_info name=\"\" hash=\"{BAD}\" version=\"9.9.9.9\"/></directory_info>\n"
    "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
    "<file_info name=\"helper\" hash=\"{BAD}\" version=\"0000.0000.0000.0001\"/>"
    "<file_info name=\"keluninst\" hash=\"{H}\" version=\"0001.0002.0003.0004\"/>"
    "</directory_info>\n"
    "<directory_info name=\"kelagent\" path=\"KEL/agent\">"
    "<file_info name=\"kelagent\" hash=\"{A}\" sub_hash=\"\" version=\"3.1\"/></directory_info>\n"
    "</files_info>\n"
    "</policy>\n";

// Each test gets a fresh tree holding both files and the encrypted kDocument, and a kelcUtil
// sharing the tree's cipher.
class VersionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files are written where the entries' paths and names point, so the recorded hashes
        // describe real files on disk.
        m_Tree.WriteFile(kUninstRel, kUninstBody);
        m_Tree.WriteFile("KEL/agent/kelagent", kAgentBody);
        Install(kDocument);
    }

    // Every call replaces the whole information file. For example, {H} becomes the 64 lower-case
    // hex digits of the SHA-256 of kUninstBody.
    void Install(const std::string& xml)
    {
        m_Tree.WriteInfo(Expand(
            xml,
            {{"H", Sha256Hex(kUninstBody)}, {"A", Sha256Hex(kAgentBody)}, {"BAD", std::string(64, 'b')}}));
    }

    // Attribute of the index-th file_info (0-based) of the directory entry whose path is dir,
    // read straight from the decrypted file.
    std::string Attribute(const std::string& dir, int index, const std::string& attr)
    {
        // The walk goes policy, files_info, the directory_info whose path equals dir, then its
        // first file_info. A missing step yields the "<no entry>" text, so tests compare strings
        // instead of aborting.
        yxcMarkup markup;
        if (!markup.XmlLoadMemory(m_Tree.ReadInfo()) || !markup.FindFirstNode("policy") ||
            !markup.FindChildNode("files_info") || !markup.FindChildNode("directory_info", "path", dir) ||
            !markup.FindChildNode("file_info")) {
            return "<no entry>";
        }
        // Steps forward index times: index 1 reaches the second file_info, e.g. "keluninst" in
        // kDocument's uninstaller folder.
        for (int i = 0; i < index; ++i) {
            if (!markup.FindNextNode()) {
                return "<no entry>";
            }
        }
        std::string value;
        // "<no attribute>" keeps a present entry without the attribute apart from a missing entry.
        return markup.GetAttribText(attr, value) ? value : "<no attribute>";
    }

    std::string Path(const std::string& relative) const { return m_Tree.Path(relative); }

    // Declared before m_Util, so it is built first. m_Util takes a pointer to this tree's cipher
    // during its own initialisation.
    ProductTree m_Tree;
    kelcUtil m_Util{&m_Tree.Crypto()};
};

TEST_F(VersionTest, GetVersionReadsTheExactEntry)
{
    // The entry with an empty path contains every file but names none of them exactly.
    std::string version;
    ASSERT_TRUE(m_Util.GetVersion(Path(kUninstRel), "keluninst", version));
    EXPECT_EQ(version, "0001.0002.0003.0004");
    ASSERT_TRUE(m_Util.GetVersion(Path("KEL/agent/kelagent"), "KELAGENT", version));
    EXPECT_EQ(version, "3.1");
    ASSERT_TRUE(m_Util.GetVersion(Path("KEL/agent/../agent/kelagent"), "", version));
    EXPECT_EQ(version, "3.1");
}

// Every failure here leaves the output string untouched, which the final check on "kept" confirms.
TEST_F(VersionTest, GetVersionFailures)
{
    std::string version = "kept";
    m_Tree.WriteFile("KEL/keluninst.app/Contents/MacOS/unlisted", "u");
    // The file exists, but no file_info names it.
    EXPECT_FALSE(m_Util.GetVersion(Path("KEL/keluninst.app/Contents/MacOS/unlisted"), "keluninst", version));
    EXPECT_FALSE(m_Util.GetVersion(Path("KEL/keluninst.app/Contents/MacOS/missing"), "keluninst", version));
    // The agent's file asked for under the uninstaller's program name is not found.
    EXPECT_FALSE(m_Util.GetVersion(Path("KEL/agent/kelagent"), "keluninst", version));
    // The content no longer matches the recorded hash.
    m_Tree.WriteFile(kUninstRel, "replaced");
    EXPECT_FALSE(m_Util.GetVersion(Path(kUninstRel), "keluninst", version));
    EXPECT_EQ(version, "kept");
    // A matching entry without a version attribute.
    Install("<policy><files_info><directory_info name=\"kelagent\" path=\"KEL/agent\">"
            "<file_info name=\"kelagent\" hash=\"{A}\"/></directory_info></files_info></policy>");
    EXPECT_FALSE(m_Util.GetVersion(Path("KEL/agent/kelagent"), "kelagent", version));
    // A default-constructed kelcUtil has no cipher, so it cannot read the information file at all.
    kelcUtil noCipher;
    EXPECT_FALSE(noCipher.GetVersion(Path("KEL/agent/kelagent"), "kelagent", version));
    EXPECT_EQ(version, "kept");
}

// The hash does not match but sub_hash does, and that is enough for the version to be reported.
TEST_F(VersionTest, GetVersionAcceptsSubHash)
{
    Install("<policy><files_info><directory_info name=\"kelagent\" path=\"KEL/agent\">"
            "<file_info name=\"kelagent\" hash=\"{BAD}\" sub_hash=\"{A}\" version=\"7\"/>"
            "</directory_info></files_info></policy>");
    std::string version;
    EXPECT_TRUE(m_Util.GetVersion(Path("KEL/agent/kelagent"), "kelagent", version));
    EXPECT_EQ(version, "7");
}

// The information file's own version comes from the policy-level version element. An empty element
// gives true and leaves the output untouched, while a missing element gives false.
TEST_F(VersionTest, InformationFileItself)
{
    std::string version;
    ASSERT_TRUE(m_Util.GetVersion(Path(keltest::kInfoFile), "keluninst", version));
    EXPECT_EQ(version, "0001.0005.0000.0000");

    Install("<policy><version/><files_info/></policy>");
    version = "kept";
    EXPECT_TRUE(m_Util.GetVersion(Path(keltest::kInfoFile), "", version));
    EXPECT_EQ(version, "kept");

    Install("<policy><files_info/></policy>");
    EXPECT_FALSE(m_Util.GetVersion(Path(keltest::kInfoFile), "", version));
}

// The name becomes the test's suffix through the generator lambda in INSTANTIATE_TEST_SUITE_P.
struct SetCase {
    const char* name;
    const char* given;
    const char* stored; // nullptr: refused, nothing written
};

class SetVersionTest : public VersionTest, public ::testing::WithParamInterface<SetCase> {};

// A refused value must not rewrite the file: an unchanged inode shows no replacement happened, and
// the old version stays at index 1.
TEST_P(SetVersionTest, Normalises)
{
    const ino_t before = m_Tree.Inode(keltest::kInfoFile);
    const bool stored = m_Util.SetVersion(Path(kUninstRel), "keluninst", GetParam().given);
    if (GetParam().stored == nullptr) {
        EXPECT_FALSE(stored);
        EXPECT_EQ(m_Tree.Inode(keltest::kInfoFile), before);
        EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "version"), "0001.0002.0003.0004");
        return;
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "version"), GetParam().stored);
    std::string version;
    ASSERT_TRUE(m_Util.GetVersion(Path(kUninstRel), "keluninst", version));
    EXPECT_EQ(version, GetParam().stored);
}

// Each field is zero-padded to at least four digits and never cut: "12345" stays five digits.
// Parts past the fourth are dropped, fewer than four parts or an empty string are refused, and
// "a.b.c.7" stores its letters as 0 while "a.b.1x." is refused. 4294967295 is the largest 32-bit
// unsigned value and is stored whole.
INSTANTIATE_TEST_SUITE_P(
    Versions, SetVersionTest,
    ::testing::Values(SetCase{"Plain", "1.2.3.4", "0001.0002.0003.0004"},
                      SetCase{"FifthPartIgnored", "1.2.3.4.5", "0001.0002.0003.0004"},
                      SetCase{"WideField", "12345.0.0.0", "12345.0000.0000.0000"},
                      SetCase{"NotNumbers", "a.b.1x.", nullptr},
                      SetCase{"LettersAreZero", "a.b.c.7", "0000.0000.0000.0007"},
                      SetCase{"LargestField", "4294967295.0.0.1", "4294967295.0000.0000.0001"},
                      SetCase{"ThreeParts", "1.2.3", nullptr}, SetCase{"Empty", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the call, the new content fails the integrity check. SetVersion records the current
// content's hash together with the new version.
TEST_F(VersionTest, SetVersionRefreshesTheHash)
{
    m_Tree.WriteFile(kUninstRel, "new build");
    EXPECT_FALSE(m_Util.CheckIntegrity(Path(kUninstRel), "keluninst"));
    ASSERT_TRUE(m_Util.SetVersion(Path(kUninstRel), "keluninst", "2.0.0.0"));
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "hash"), Sha256Hex("new build"));
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "version"), "0002.0000.0000.0000");
    // The empty-path entry is examined first by the check, so move it out of the way.
    std::string text = m_Tree.ReadInfo();
    const std::string emptyPath = "path=\"\"";
    ASSERT_NE(text.find(emptyPath), std::string::npos);
    // Renaming the empty path to "elsewhere" leaves the uninstaller folder's entry as the one
    // CheckIntegrity examines.
    m_Tree.WriteInfo(text.replace(text.find(emptyPath), emptyPath.size(), "path=\"elsewhere\""));
    EXPECT_TRUE(m_Util.CheckIntegrity(Path(kUninstRel), "keluninst"));
}

// The new record's name is the file's path relative to the directory entry's path, slash included:
// "KEL/agent" plus "/plugin.so". It follows "kelagent" at index 1.
TEST_F(VersionTest, SetVersionAppendsAnEntry)
{
    m_Tree.WriteFile("KEL/agent/plugin.so", "plugin");
    ASSERT_TRUE(m_Util.SetVersion(Path("KEL/agent/plugin.so"), "kelagent", "1.0.0.2"));
    // Appended to the last directory entry scanned, named after that entry's path.
    EXPECT_EQ(Attribute("KEL/agent", 1, "name"), "/plugin.so");
    EXPECT_EQ(Attribute("KEL/agent", 1, "version"), "0001.0000.0000.0002");
    EXPECT_EQ(Attribute("KEL/agent", 1, "hash"), Sha256Hex("plugin"));
    EXPECT_TRUE(m_Util.CheckIntegrity(Path("KEL/agent/plugin.so"), "kelagent"));
    std::string version;
    EXPECT_TRUE(m_Util.GetVersion(Path("KEL/agent/plugin.so"), "kelagent", version));
    EXPECT_EQ(version, "0001.0000.0000.0002");
    // The attributes in the order they were set.
    const std::string text = m_Tree.ReadInfo();
    const size_t entry = text.find("<file_info name=\"/plugin.so\"");
    ASSERT_NE(entry, std::string::npos);
    // In the written text, version= comes before hash= within the new record.
    EXPECT_LT(text.find("version=", entry), text.find("hash=", entry));
}

// The folder's entry exists but holds no record for the uninstaller, so one is appended under the
// name "/keluninst". The stored hash then passes the integrity check.
TEST_F(VersionTest, SetVersionUninstallerNameFollowsTheDirectory)
{
    Install("<policy><files_info>"
            "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
            "<file_info name=\"other\" hash=\"{BAD}\"/></directory_info></files_info></policy>");
    ASSERT_TRUE(m_Util.SetVersion(Path(kUninstRel), "keluninst", "1.5.0.0"));
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "name"), "/keluninst");
    EXPECT_TRUE(m_Util.CheckIntegrity(Path(kUninstRel), "keluninst"));
}

// The file lies under none of the directory entries' paths, and the unchanged inode shows nothing
// was written.
TEST_F(VersionTest, SetVersionOutsideTheLastDirectoryIsRefused)
{
    // A new entry could only be named so that no reader would ever find it again.
    m_Tree.WriteFile("lib/libx.so", "x");
    const ino_t before = m_Tree.Inode(keltest::kInfoFile);
    EXPECT_FALSE(m_Util.SetVersion(Path("lib/libx.so"), "", "1.0.0.0"));
    EXPECT_EQ(m_Tree.Inode(keltest::kInfoFile), before);
}

// The documents are: an entry without a path, a comment node between entries ahead of the agent's
// entry, an empty files_info, a policy without files_info, and text that is not XML. For each one,
// all three writers give false and leave the file unreplaced.
TEST_F(VersionTest, WalkFailuresRefuseEveryWriter)
{
    const char* broken[] = {
        "<policy><files_info><directory_info name=\"kelagent\"><file_info name=\"kelagent\"/>"
        "</directory_info></files_info></policy>",
        "<policy><files_info><directory_info name=\"other\" path=\"x\"><file_info name=\"y\"/>"
        "</directory_info><!-- c --><directory_info name=\"kelagent\" path=\"KEL/agent\">"
        "<file_info name=\"kelagent\" hash=\"{A}\"/></directory_info></files_info></policy>",
        "<policy><files_info/></policy>",
        "<policy/>",
        "no markup",
    };
    for (const char* xml : broken) {
        Install(xml);
        const ino_t before = m_Tree.Inode(keltest::kInfoFile);
        EXPECT_FALSE(m_Util.RemoveVersion(Path("KEL/agent/kelagent"), "kelagent")) << xml;
        EXPECT_FALSE(m_Util.SetVersion(Path("KEL/agent/kelagent"), "kelagent", "1.0.0.0")) << xml;
        EXPECT_FALSE(
            m_Util.FileVersionUp(Path("KEL/agent/kelagent"), kel::cmn::kelVERSION_TYPE_MAJOR, "kelagent"))
            << xml;
        EXPECT_EQ(m_Tree.Inode(keltest::kInfoFile), before) << xml;
    }
}

// Removing a record that does not exist counts as success without a rewrite, but a file missing
// from disk gives false.
TEST_F(VersionTest, RemoveVersion)
{
    // No entry: true, and the file is not rewritten.
    m_Tree.WriteFile("KEL/agent/unlisted", "u");
    const ino_t before = m_Tree.Inode(keltest::kInfoFile);
    EXPECT_TRUE(m_Util.RemoveVersion(Path("KEL/agent/unlisted"), "kelagent"));
    EXPECT_EQ(m_Tree.Inode(keltest::kInfoFile), before);
    EXPECT_FALSE(m_Util.RemoveVersion(Path("KEL/agent/missing"), "kelagent"));

    // No hash is verified before removing.
    m_Tree.WriteFile(kUninstRel, "changed");
    // Removal succeeds on content that no longer matches, and the new inode shows the file was
    // replaced.
    ASSERT_TRUE(m_Util.RemoveVersion(Path(kUninstRel), "keluninst"));
    EXPECT_NE(m_Tree.Inode(keltest::kInfoFile), before);
    // Only index 1 goes: "helper" stays first and nothing follows it.
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 0, "name"), "helper");
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "name"), "<no entry>");
    std::string version;
    EXPECT_FALSE(m_Util.GetVersion(Path(kUninstRel), "keluninst", version));
    // The rest of the document is intact.
    EXPECT_TRUE(m_Util.GetVersion(Path("KEL/agent/kelagent"), "kelagent", version));
    EXPECT_TRUE(m_Util.GetVersion(Path(keltest::kInfoFile), "", version));
    EXPECT_EQ(version, "0001.0005.0000.0000");
}

// type holds the raw value cast to keleVersionType: 0 to 3 select a field, and 7 selects none.
struct UpCase {
    const char* name;
    const char* file;
    const char* program;
    uint32_t type;
    const char* stored;
};

class VersionUpTest : public VersionTest, public ::testing::WithParamInterface<UpCase> {};

TEST_P(VersionUpTest, RaisesOneField)
{
    const UpCase& c = GetParam();
    ASSERT_TRUE(
        m_Util.FileVersionUp(Path(c.file), static_cast<kel::cmn::keleVersionType>(c.type), c.program));
    std::string version;
    ASSERT_TRUE(m_Util.GetVersion(Path(c.file), c.program, version));
    EXPECT_EQ(version, c.stored);
}

// Examples: type 0 raises the first field 0001 to 0002, and 7 only normalises. The agent's "3.1"
// is read as 0003.0001.0000.0000, and type 1 makes it 0003.0002.0000.0000.
INSTANTIATE_TEST_SUITE_P(
    Fields, VersionUpTest,
    ::testing::Values(UpCase{"First", kUninstRel, "keluninst", 0, "0002.0002.0003.0004"},
                      UpCase{"Second", kUninstRel, "keluninst", 1, "0001.0003.0003.0004"},
                      UpCase{"Third", kUninstRel, "keluninst", 2, "0001.0002.0004.0004"},
                      UpCase{"Fourth", kUninstRel, "keluninst", 3, "0001.0002.0003.0005"},
                      UpCase{"NoField", kUninstRel, "keluninst", 7, "0001.0002.0003.0004"},
                      UpCase{"ShortVersion", "KEL/agent/kelagent", "kelagent", 1, "0003.0002.0000.0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The record matches through sub_hash alone. Type 7 raises nothing, yet the rewrite normalises the
// version and sets both hash and sub_hash to the current content's digest.
TEST_F(VersionTest, VersionUpRewritesAndRefreshesHash)
{
    // Matching by sub_hash only; raising no field still rewrites with the current hash.
    Install("<policy><files_info><directory_info name=\"kelagent\" path=\"KEL/agent\">"
            "<file_info name=\"kelagent\" hash=\"{BAD}\" sub_hash=\"{A}\" version=\"1.2.3.4\"/>"
            "</directory_info></files_info></policy>");
    ASSERT_TRUE(m_Util.FileVersionUp(Path("KEL/agent/kelagent"), static_cast<kel::cmn::keleVersionType>(7),
                                     "kelagent"));
    EXPECT_EQ(Attribute("KEL/agent", 0, "version"), "0001.0002.0003.0004");
    EXPECT_EQ(Attribute("KEL/agent", 0, "hash"), Sha256Hex(kAgentBody));
    EXPECT_EQ(Attribute("KEL/agent", 0, "sub_hash"), Sha256Hex(kAgentBody));
}

// The content no longer matches its record, so no field is raised and the file keeps its inode.
TEST_F(VersionTest, VersionUpNeedsAMatchingFile)
{
    m_Tree.WriteFile(kUninstRel, "tampered");
    const ino_t before = m_Tree.Inode(keltest::kInfoFile);
    EXPECT_FALSE(m_Util.FileVersionUp(Path(kUninstRel), kel::cmn::kelVERSION_TYPE_MAJOR, "keluninst"));
    EXPECT_EQ(m_Tree.Inode(keltest::kInfoFile), before);
}

// Blocks the signal that a write beyond the file-size limit raises, and restores both after.
class FileSizeLimit {
public:
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. The handler is set before the limit is lowered, and the destructor restores the
    // limit before the handler.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_Old), 0);
        struct rlimit limit = m_Old;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &m_Old), 0);
        std::signal(SIGXFSZ, m_OldHandler);
    }

private:
    struct rlimit m_Old {};
    void (*m_OldHandler)(int);
};

// A write that fails part-way (here: the file-size limit, as a full disk would) leaves the
// previous information file whole and in place, and leaves no temporary file behind.
TEST_F(VersionTest, FailedWriteKeepsTheOldFile)
{
    // Counting the product folder's entries shows whether a failed rewrite left an extra file
    // beside the information file.
    const std::string before = m_Tree.ReadFile(keltest::kInfoFile);
    const int entries = m_Tree.CountEntries("");
    // The file must be larger than the 64-byte limit, or the rewrite would fit and succeed.
    ASSERT_GT(before.size(), 64u);
    {
        // The limit holds only inside this block, and all three writers must fail while it does.
        FileSizeLimit limit(64);
        EXPECT_FALSE(m_Util.SetVersion(Path(kUninstRel), "keluninst", "5.0.0.0"));
        EXPECT_FALSE(m_Util.RemoveVersion(Path(kUninstRel), "keluninst"));
        EXPECT_FALSE(m_Util.FileVersionUp(Path(kUninstRel), kel::cmn::kelVERSION_TYPE_MAJOR, "keluninst"));
    }
    // Byte-for-byte equal: the old encrypted file was neither truncated nor replaced.
    EXPECT_EQ(m_Tree.ReadFile(keltest::kInfoFile), before);
    EXPECT_EQ(m_Tree.CountEntries(""), entries);
    EXPECT_TRUE(m_Util.CheckIntegrity(Path("KEL/agent/kelagent"), "kelagent"));
    // And once the disk has room again, the same write goes through.
    EXPECT_TRUE(m_Util.SetVersion(Path(kUninstRel), "keluninst", "5.0.0.0"));
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "version"), "0005.0000.0000.0000");
}

// The rewritten file is a new file renamed over the old one: it takes the old one's mode and,
// when the writer is root, its group and owner.
TEST_F(VersionTest, RewriteKeepsPermissionsAndOwnership)
{
    const std::string info = Path(keltest::kInfoFile);
    ASSERT_EQ(chmod(info.c_str(), 0640), 0);
    // Changing the file's group to an arbitrary id needs privilege, so the group part runs only as
    // root.
    const bool root = geteuid() == 0;
    const gid_t group = 4243;
    if (root) {
        ASSERT_EQ(chown(info.c_str(), 0, group), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(info.c_str(), &before), 0);
    ASSERT_TRUE(m_Util.SetVersion(Path(kUninstRel), "keluninst", "1.0.0.0"));
    struct stat st {};
    ASSERT_EQ(stat(info.c_str(), &st), 0);
    // A new inode shows the file was replaced by rename rather than rewritten in place.
    EXPECT_NE(st.st_ino, before.st_ino); // replaced, not written in place
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, before.st_uid);
    EXPECT_EQ(st.st_gid, before.st_gid);
    if (root) {
        EXPECT_EQ(st.st_gid, group);
    }
    EXPECT_EQ(Attribute("KEL/keluninst.app/Contents/MacOS", 1, "version"), "0001.0000.0000.0000");
    // Only the information file and the KEL folder remain, so no temporary file was left.
    EXPECT_EQ(m_Tree.CountEntries(""), 2); // the information file and KEL, nothing left over
}

} // namespace
