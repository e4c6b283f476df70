// The integrity check against real encrypted information files in temporary product trees.
#include "kelTestNames.h"
#include "kelcUtil.h"
#include "kelcUtilTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

using kelutiltest::Expand;
using kelutiltest::kUninstRel;
using kelutiltest::ProductTree;
using kelutiltest::Sha256Hex;

namespace {

// Content of the uninstaller that SetUp writes; Install hashes this same string into {H} and {HU},
// so editing it changes the file and its expected hash together.
const std::string kUninstBody = "uninstaller executable, build 17\n";
// Content of a second installed file under KEL/tool, hashed into {T}; it supplies entries for a
// program other than the uninstaller.
const std::string kToolBody = "another installed tool\n";

// Wraps raw files_info children, which may still hold {H}-style placeholders for Install to
// expand, in a policy root with a version element and one files_info element.
// InformationFileAnswersByItsVersion shows that checking the information file itself passes only
// while such a version element is present.
std::string Policy(const std::string& directories)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policy>\n"
           "<version>0001.0005.0000.0000</version>\n<files_info>\n" +
           directories + "</files_info>\n</policy>\n";
}

// Each test gets its own ProductTree. The order is: SetUp writes the installed files, Install
// writes the encrypted information file, then Check asks CheckIntegrity. A test may overwrite a
// file or reinstall between checks.
class IntegrityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both files exist before any test body runs, so the hashes Install substitutes match the
        // disk until a test rewrites a file, as TamperedFileFails and
        // EmptyFileMatchesOnlyEmptyHash do.
        m_Tree.WriteFile(kUninstRel, kUninstBody);
        m_Tree.WriteFile("KEL/tool/kelagent", kToolBody);
    }

    // Fills in the hashes: {H} the uninstaller's, {HU} the same in upper case, {T} the tool's.
    void Install(const std::string& xml)
    {
        // An upper-case copy of the digest shows that hash and sub_hash comparison ignores case
        // (UpperCaseHash, WrongHashMatchingSubHash).
        std::string upper = Sha256Hex(kUninstBody);
        for (char& c : upper) {
            // toupper must get a value representable as unsigned char, so the char is converted
            // first; a negative char would be undefined behaviour.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // {BAD} has the length of a hex SHA-256 digest but equals neither file's hash, so only the
        // comparison fails, not the shape of the value.
        m_Tree.WriteInfo(Expand(xml, {{"H", Sha256Hex(kUninstBody)},
                                      {"HU", upper},
                                      {"T", Sha256Hex(kToolBody)},
                                      {"BAD", std::string(64, 'a')}}));
    }

    // Builds a new kelcUtil on the tree's cipher for every call, so nothing from an earlier check
    // carries over; relative is resolved under the tree's root.
    bool Check(const std::string& relative, const std::string& program)
    {
        kelcUtil util(&m_Tree.Crypto());
        return util.CheckIntegrity(m_Tree.Path(relative), program);
    }

    // Temporary product tree; it holds the installed files, the information file and the cipher
    // that Check lends to kelcUtil.
    ProductTree m_Tree;
};

// One layout for the walk: the files_info children, the program name given to CheckIntegrity and
// the expected answer; name becomes the test's suffix, so it must be unique and made only of
// letters, digits and underscores.
struct WalkCase {
    const char* name;
    std::string directories; // the children of files_info
    // May be empty; EmptyProgramScansEveryDirectory and DirectoryWithoutNameIgnoredForEmptyProgram
    // show that an empty name makes every directory eligible.
    const char* program;
    bool expected;
};

// Every case checks the uninstaller at kUninstRel. Together the cases fix the walk: directories
// are matched to the program by name, ignoring case; a matching directory that fails sends the
// walk on to later siblings; a comment or a nameless directory among the directories ends the
// walk; a comment or a nameless file among a directory's files ends only that directory.
std::vector<WalkCase> WalkCases()
{
    // A correct entry for the agent only; put in front of uninst, it makes the uninstaller's entry
    // come second in the list.
    const std::string other = "<directory_info name=\"kelagent\" path=\"KEL/tool\">"
                              "<file_info name=\"kelagent\" hash=\"{T}\"/></directory_info>\n";
    // The correct entry for the uninstaller, used alone or after other entries.
    const std::string uninst = "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                               "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>\n";
    // Notes on some of the cases. A hash that does not match is rescued only by a non-empty
    // matching sub_hash, and a missing hash fails even when sub_hash matches. In
    // EnclosingFolderEntryShadowsExactEntry, KEL/keluninst.app is the first entry on the file's
    // path, so its bad hash decides and the exact entry is never reached. In HugeAttributeValues,
    // three 1 MiB attributes in an entry that does not apply must not stop the walk before uninst.
    // OnlyFirstFilesInfoCounts closes the first files_info empty, so the entry in the second is
    // never seen.
    return {
        {"Matching", uninst, "keluninst", true},
        {"ProgramIgnoresCase", uninst, "KelUninst", true},
        {"ProgramElsewhereInList", other + uninst, "keluninst", true},
        {"UpperCaseHash",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"keluninst\" hash=\"{HU}\"/></directory_info>",
         "keluninst", true},
        {"WrongHash",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"keluninst\" hash=\"{BAD}\"/></directory_info>",
         "keluninst", false},
        {"WrongHashMatchingSubHash",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"keluninst\" hash=\"{BAD}\" sub_hash=\"{HU}\"/></directory_info>",
         "keluninst", true},
        {"WrongHashEmptySubHash",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"keluninst\" hash=\"{BAD}\" sub_hash=\"\"/></directory_info>",
         "keluninst", false},
        {"HashMissing",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"keluninst\" sub_hash=\"{H}\"/></directory_info>",
         "keluninst", false},
        {"LeadingSlashesIgnored",
         "<directory_info name=\"keluninst\" path=\"//KEL/keluninst.app/Contents/MacOS/\">"
         "<file_info name=\"//keluninst\" hash=\"{H}\"/></directory_info>",
         "keluninst", true},
        {"RelativePathInName",
         "<directory_info name=\"keluninst\" path=\"KEL\">"
         "<file_info name=\"keluninst.app/Contents/MacOS/keluninst\" hash=\"{H}\"/></directory_info>",
         "keluninst", true},
        {"OtherProgramsOnly", other, "keluninst", false},
        {"RunsOutOfDirectoriesAfterScanning",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"helper\" hash=\"{H}\"/></directory_info>" +
             other,
         "keluninst", false},
        {"EmptyProgramScansEveryDirectory", other + uninst, "", true},
        {"DirectoryWithoutNameBeforeMatch",
         "<directory_info path=\"KEL/tool\"><file_info name=\"kelagent\" hash=\"{T}\"/></directory_info>" +
             uninst,
         "keluninst", false},
        {"DirectoryWithoutNameIgnoredForEmptyProgram",
         "<directory_info path=\"KEL/tool\"><file_info name=\"kelagent\" hash=\"{T}\"/></directory_info>" +
             uninst,
         "", true},
        {"DirectoryWithoutPath",
         "<directory_info name=\"keluninst\"><file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>",
         "keluninst", false},
        {"DirectoryWithoutFiles", "<directory_info name=\"keluninst\" path=\"KEL\"/>" + uninst, "keluninst",
         false},
        {"CommentAmongDirectories", other + "<!-- retired -->\n" + uninst, "keluninst", false},
        {"CommentAmongFilesEndsThatDirectoryOnly",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"helper\" hash=\"{BAD}\"/><!-- note -->"
         "<file_info name=\"keluninst\" hash=\"{BAD}\"/></directory_info>" +
             uninst,
         "keluninst", true},
        {"CommentAmongFilesHidesLaterEntries",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info name=\"helper\" hash=\"{BAD}\"/><!-- note -->"
         "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>",
         "keluninst", false},
        {"FileWithoutNameEndsThatDirectoryOnly",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file_info hash=\"{BAD}\"/><file_info name=\"keluninst\" hash=\"{BAD}\"/></directory_info>" +
             uninst,
         "keluninst", true},
        // Every sibling after the first directory entry is a directory entry, whatever its name.
        {"SiblingOfAnyNameIsADirectory",
         other + "<folder name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                 "<file_info name=\"keluninst\" hash=\"{H}\"/></folder>",
         "keluninst", true},
        // Only what follows the first file_info child is examined.
        {"FilesBeforeFirstFileInfoIgnored",
         "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
         "<file name=\"keluninst\" hash=\"{BAD}\"/><file_info name=\"keluninst\" hash=\"{H}\"/>"
         "</directory_info>",
         "keluninst", true},
        // An empty path makes the entry denote the base folder, which contains every file.
        {"EmptyDirectoryPathTakesFirstEntry",
         "<directory_info name=\"keluninst\" path=\"\">"
         "<file_info name=\"anything\" hash=\"{H}\"/></directory_info>",
         "keluninst", true},
        {"EmptyDirectoryPathShadowsExactEntry",
         "<directory_info name=\"keluninst\" path=\"\">"
         "<file_info name=\"anything\" hash=\"{BAD}\"/>"
         "<file_info name=\"KEL/keluninst.app/Contents/MacOS/keluninst\" hash=\"{H}\"/></directory_info>",
         "keluninst", false},
        // The first entry whose path is part of the file's path is the one tested.
        {"EnclosingFolderEntryShadowsExactEntry",
         "<directory_info name=\"keluninst\" path=\"KEL\">"
         "<file_info name=\"keluninst.app\" hash=\"{BAD}\"/>"
         "<file_info name=\"keluninst.app/Contents/MacOS/keluninst\" hash=\"{H}\"/></directory_info>",
         "keluninst", false},
        {"EntryPathIgnoresCase",
         "<directory_info name=\"keluninst\" path=\"kel/KELUNINST.app/contents/macos\">"
         "<file_info name=\"KelUninst\" hash=\"{H}\"/></directory_info>",
         "keluninst", true},
        {"OnlyFirstFilesInfoCounts", "</files_info><files_info>" + uninst, "keluninst", false},
        {"HugeAttributeValues",
         "<directory_info name=\"keluninst\" path=\"" + std::string(1 << 20, 'd') + "\">" +
             "<file_info name=\"" + std::string(1 << 20, 'x') + "\" hash=\"" + std::string(1 << 20, 'h') +
             "\"/></directory_info>" + uninst,
         "keluninst", true},
    };
}

// Adds a WalkCase parameter to IntegrityTest's tree and helpers.
class IntegrityWalkTest : public IntegrityTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(IntegrityWalkTest, Uninstaller)
{
    // Each layout is wrapped by Policy, so every walk case shares the version element and the
    // single files_info.
    Install(Policy(GetParam().directories));
    EXPECT_EQ(Check(kUninstRel, GetParam().program), GetParam().expected);
}

// Uses the case's name as the test name in place of the parameter's index.
INSTANTIATE_TEST_SUITE_P(Layouts, IntegrityWalkTest, ::testing::ValuesIn(WalkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole document that Install writes without wrapping it, so a case can leave out the policy or
// put it in the wrong place.
struct DocumentCase {
    const char* name;
    std::string xml;
};

class IntegrityDocumentTest : public IntegrityTest, public ::testing::WithParamInterface<DocumentCase> {};

// Whatever is wrong with the document, the answer is false.
TEST_P(IntegrityDocumentTest, Refused)
{
    // Install still expands placeholders, so NotXml holds the real {H} hash, just with no
    // structure around it.
    Install(GetParam().xml);
    EXPECT_FALSE(Check(kUninstRel, "keluninst"));
}

// Each document lacks one thing the walk needs: markup at all, a top-level policy, files_info, a
// directory_info child, or a well-formed end. In ZeroByteBeforeEntry the zero byte cuts the text
// before its entry.
INSTANTIATE_TEST_SUITE_P(
    Broken, IntegrityDocumentTest,
    ::testing::Values(DocumentCase{"NotXml", "this is not markup at all {H}"},
                      DocumentCase{"NoPolicy", "<settings><files_info/></settings>"},
                      DocumentCase{"PolicyNotTopLevel", "<root>" + Policy("") + "</root>"},
                      DocumentCase{"NoFilesInfo", "<policy><version>1</version></policy>"},
                      DocumentCase{"NoDirectoryInfo", Policy("<other/>")},
                      DocumentCase{"UnclosedElements",
                                   "<policy><files_info><directory_info name=\"keluninst\" "
                                   "path=\"KEL/keluninst.app/Contents/MacOS\"><file_info name=\"keluninst\" "
                                   "hash=\"{H}\""},
                      DocumentCase{"ZeroByteBeforeEntry", std::string("<policy><files_info>") + '\0' +
                                                              "<directory_info/></files_info></policy>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero byte in the plaintext ends the text: nothing after it is seen.
TEST_F(IntegrityTest, ZeroByteEndsTheDocumentText)
{
    // The correct entry, wrapped by Policy into a complete document.
    const std::string entry = "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                              "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>";
    // The bytes after the zero would make the markup ill-formed if they were read, so a passing
    // check shows that reading stops at the zero.
    Install(Policy(entry) + std::string(1, '\0') + "garbage");
    EXPECT_TRUE(Check(kUninstRel, "keluninst"));
}

TEST_F(IntegrityTest, TamperedFileFails)
{
    Install(Policy("<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                   "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>"));
    // Asserted first so that the later failure can only come from the change to the file's
    // content.
    ASSERT_TRUE(Check(kUninstRel, "keluninst"));
    // Appending one byte changes the file's SHA-256, so it no longer matches {H}.
    m_Tree.WriteFile(kUninstRel, kUninstBody + "#");
    EXPECT_FALSE(Check(kUninstRel, "keluninst"));
}

TEST_F(IntegrityTest, EmptyFileMatchesOnlyEmptyHash)
{
    // Emptied before Install; EmptyFileMatchesOnlyEmptyHash then expects the measure of an empty
    // file to match only an empty hash attribute.
    m_Tree.WriteFile(kUninstRel, "");
    const std::string withHash =
        "<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
        "<file_info name=\"keluninst\" hash=\"{HASH}\"/></directory_info>";
    Install(Policy(Expand(withHash, {{"HASH", Sha256Hex("")}})));
    EXPECT_FALSE(Check(kUninstRel, "keluninst"));
    // Reinstalling replaces the information file, and the second check reads the new one.
    Install(Policy(Expand(withHash, {{"HASH", ""}})));
    EXPECT_TRUE(Check(kUninstRel, "keluninst"));
}

TEST_F(IntegrityTest, OtherProgramsFileUnderItsOwnEntry)
{
    Install(Policy("<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                   "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>"
                   "<directory_info name=\"kelagent\" path=\"KEL/tool\">"
                   "<file_info name=\"kelagent\" hash=\"{T}\"/></directory_info>"));
    // The agent is found under the entry named kelagent; the uninstaller's entry, which comes
    // first, is passed over by name.
    EXPECT_TRUE(Check("KEL/tool/kelagent", "kelagent"));
    // The agent is not recorded under the uninstaller's entry.
    EXPECT_FALSE(Check("KEL/tool/kelagent", "keluninst"));
}

TEST_F(IntegrityTest, InformationFileAnswersByItsVersion)
{
    // Policy("") has a version but no entries, yet checking the information file itself passes for
    // any program name, the empty one included.
    Install(Policy(""));
    EXPECT_TRUE(Check(keltest::kInfoFile, "keluninst"));
    EXPECT_TRUE(Check(keltest::kInfoFile, ""));
    // The same check fails once the version element is missing.
    Install("<policy><files_info/></policy>");
    EXPECT_FALSE(Check(keltest::kInfoFile, "keluninst"));
}

TEST_F(IntegrityTest, DotDotAndLinksResolveToTheInstalledFile)
{
    Install(Policy("<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                   "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>"));
    // The ".." is resolved to the installed path before any entry's path is compared with it.
    EXPECT_TRUE(Check("KEL/tool/../keluninst.app/Contents/MacOS/keluninst", "keluninst"));

    // A link inside the product finds the information file and is judged by its target.
    ASSERT_EQ(symlink(m_Tree.Path(kUninstRel).c_str(), m_Tree.Path("KEL/uninst-link").c_str()), 0);
    // The link's own path is under KEL but matches no entry; the uninstaller's entry applies
    // through the link's target.
    EXPECT_TRUE(Check("KEL/uninst-link", "keluninst"));

    // A link to another file under the uninstaller's name does not pass.
    ASSERT_EQ(symlink(m_Tree.Path("KEL/tool/kelagent").c_str(),
                      m_Tree.Path("KEL/keluninst.app/Contents/MacOS/fake").c_str()),
              0);
    // The link sits in the uninstaller's folder, but its target has the agent's path and content.
    EXPECT_FALSE(Check("KEL/keluninst.app/Contents/MacOS/fake", "keluninst"));
}

// damage turns the valid ciphertext into a damaged variant.
struct CipherCase {
    const char* name;
    std::string (*damage)(const std::string& cipher);
};

class IntegrityCipherTest : public IntegrityTest, public ::testing::WithParamInterface<CipherCase> {};

TEST_P(IntegrityCipherTest, DamagedInformationFileFails)
{
    Install(Policy("<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                   "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>"));
    // Asserted first so that the later failure comes from the damage alone.
    ASSERT_TRUE(Check(kUninstRel, "keluninst"));
    const std::string damaged = GetParam().damage(m_Tree.ReadFile(keltest::kInfoFile));
    // Truncation matters: without it a shorter damaged text would keep the old trailing bytes.
    std::ofstream(m_Tree.Path(keltest::kInfoFile), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(Check(kUninstRel, "keluninst"));
}

// Damage ranges from nothing at all, to a length that is no longer whole blocks, to a whole block
// missing, to a changed first byte, to plain unencrypted markup; each must fail the check.
INSTANTIATE_TEST_SUITE_P(
    Damage, IntegrityCipherTest,
    ::testing::Values(
        CipherCase{"Empty", [](const std::string&) { return std::string(); }},
        CipherCase{"TruncatedMidBlock", [](const std::string& c) { return c.substr(0, c.size() - 5); }},
        CipherCase{"LastBlockMissing", [](const std::string& c) { return c.substr(0, c.size() - 16); }},
        CipherCase{"FirstByteFlipped",
                   [](const std::string& c) {
                       std::string d = c;
                       // XOR with a non-zero constant always changes the byte.
                       d.front() = static_cast<char>(d.front() ^ 0x5a);
                       return d;
                   }},
        CipherCase{"Plaintext",
                   [](const std::string&) { return std::string("<policy><version/></policy>"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IntegrityTest, NoInformationFileFails)
{
    // Nothing in the tree: the search falls back to the compiled-in location, absent here.
    EXPECT_FALSE(Check(kUninstRel, "keluninst"));
}

TEST_F(IntegrityTest, NoCipherFails)
{
    Install(Policy("<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                   "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>"));
    // A kelcUtil built with no arguments has no cipher, and the check fails even though a valid
    // information file is present.
    kelcUtil util;
    EXPECT_FALSE(util.CheckIntegrity(m_Tree.Path(kUninstRel), "keluninst"));
}

// The helper's own sequence: a kelcUtil built on the manager owns its cipher.
TEST_F(IntegrityTest, HelperSequence)
{
    Install(Policy("<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"
                   "<file_info name=\"keluninst\" hash=\"{H}\"/></directory_info>"));
    // Heap-allocated and released through yxfSafeDelete, which the test expects to report success.
    auto* util = new kelcUtil(kelutiltest::Manager());
    EXPECT_TRUE(util->CheckIntegrity(m_Tree.Path(kUninstRel), "keluninst"));
    EXPECT_TRUE(yx::cmn::yxfSafeDelete(util));
}

// A missing file is refused before the information file is decrypted: the recording module
// logs every call it serves.
TEST(IntegrityRecorded, MissingFileNeverReachesTheModule)
{
    ProductTree tree;
    tree.WriteFile(kUninstRel, kUninstBody);
    tree.WriteInfo(Policy(""));
    // The recording module is copied into the tree, and the manager loads that copy.
    const std::string copy = tree.Path("recording.dylib");
    std::ifstream src(ZQCF_RECORDING_PATH, std::ios::binary);
    std::ofstream(copy, std::ios::binary) << src.rdbuf();

    // Each object borrows the one declared before it; destruction runs in reverse order, so none
    // outlives what it points to.
    yxcZqCryptoManager manager(copy);
    kelcCrypto crypto(&manager);
    kelcUtil util(&crypto);
    // Only lines tagged with this process's id count, so other processes writing to the same
    // record file cannot move the count.
    const std::string decryptLine = std::to_string(getpid()) + " decrypt";
    // Rereads the whole log on every call and counts exact matching lines.
    auto decryptCalls = [&decryptLine] {
        std::ifstream log(ZQCF_RECORD_FILE);
        int count = 0;
        for (std::string line; std::getline(log, line);) {
            count += line == decryptLine ? 1 : 0;
        }
        return count;
    };

    const int before = decryptCalls();
    EXPECT_FALSE(util.CheckIntegrity(tree.Path("KEL/keluninst.app/Contents/MacOS/missing"), "keluninst"));
    EXPECT_EQ(decryptCalls(), before);
    // The same call on a file that exists does decrypt, so the count above can move.
    EXPECT_FALSE(util.CheckIntegrity(tree.Path(kUninstRel), "keluninst"));
    EXPECT_EQ(decryptCalls(), before + 1);
}

} // namespace
