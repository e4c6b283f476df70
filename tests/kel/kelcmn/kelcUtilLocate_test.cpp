// Locating and decrypting the information file; construction and ownership of the cipher.
#include "kelTestNames.h"
#include "kelcUtil.h"
#include "kelcUtilTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

using kelutiltest::kUninstRel;
using kelutiltest::ProductTree;

namespace {

// The information file can be placed in e or any of the four folders above it (d, c, b, a); the
// tree root is the fifth folder up and lies outside the search.
const char kDeepFile[] = "a/b/c/d/e/file";

// Runs the test's body from another working directory and comes back.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path)
    {
        // getcwd fails on a longer working directory, and the EXPECT reports it.
        char buffer[PATH_MAX];
        EXPECT_NE(getcwd(buffer, sizeof buffer), nullptr);
        m_Previous = buffer;
        EXPECT_EQ(chdir(path.c_str()), 0) << path;
    }
    // Restores the previous directory so that later tests in the same process do not run from
    // inside a tree that is being removed.
    ~WorkingDirectory() { EXPECT_EQ(chdir(m_Previous.c_str()), 0); }

private:
    std::string m_Previous;
};

// The parameter is a folder prefix for the information file and whether the search should find it
// there.
class LocateTest : public ::testing::TestWithParam<std::pair<const char*, bool>> {
protected:
    ProductTree m_Tree;
};

// The file's own folder and the four above it are searched; the fifth above is not.
TEST_P(LocateTest, SearchesFiveFolders)
{
    const auto [folder, found] = GetParam();
    m_Tree.WriteFile(kDeepFile, "x");
    // An empty prefix puts the file at the tree root, one folder beyond the search.
    const std::string info = std::string(folder) + keltest::kInfoFile;
    m_Tree.WriteFile(info, "");
    // When nothing is found, the answer is the compiled-in kelINFO_PATH.
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(m_Tree.Path(kDeepFile)),
              found ? m_Tree.Path(info) : std::string(kel::cmn::kelINFO_PATH));
}

INSTANTIATE_TEST_SUITE_P(Levels, LocateTest,
                         ::testing::Values(std::make_pair("a/b/c/d/e/", true),
                                           std::make_pair("a/b/c/d/", true), std::make_pair("a/b/c/", true),
                                           std::make_pair("a/b/", true), std::make_pair("a/", true),
                                           std::make_pair("", false)));

TEST(Locate, NearestCandidateWins)
{
    ProductTree tree;
    tree.WriteFile(kDeepFile, "x");
    // Both a and a/b/c hold candidates; a/b/c is nearer to the file and wins.
    tree.WriteFile("a/" + keltest::kInfoFile, "");
    tree.WriteFile("a/b/c/" + keltest::kInfoFile, "");
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(tree.Path(kDeepFile)), tree.Path("a/b/c/" + keltest::kInfoFile));
}

TEST(Locate, UninstallerFindsProductFolderFile)
{
    ProductTree tree;
    tree.WriteFile(kUninstRel, "x");
    tree.WriteFile(keltest::kInfoFile, "");
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(tree.Path(kUninstRel)), tree.Path(keltest::kInfoFile));
}

TEST(Locate, OnlyRegularFilesCount)
{
    ProductTree tree;
    tree.WriteFile("a/b/file", "x");
    // A folder with the information file's name is skipped, and the search goes on up to a.
    ASSERT_EQ(mkdir(tree.Path("a/b/" + keltest::kInfoFile).c_str(), 0755), 0);
    tree.WriteFile("a/" + keltest::kInfoFile, "");
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(tree.Path("a/b/file")), tree.Path("a/" + keltest::kInfoFile));
}

TEST(Locate, ResultIsResolved)
{
    ProductTree tree;
    tree.WriteFile("real/" + keltest::kInfoFile, "");
    tree.WriteFile("a/file", "x");
    // The information file beside the file is a link into another folder.
    ASSERT_EQ(symlink(tree.Path("real/" + keltest::kInfoFile).c_str(),
                      tree.Path("a/" + keltest::kInfoFile).c_str()),
              0);
    // Both "." and ".." in the input are resolved, and so is the link; the expected value is the
    // link's target.
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(tree.Path("a/./file")), tree.Path("real/" + keltest::kInfoFile));
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(tree.Path("a/../a/file")),
              tree.Path("real/" + keltest::kInfoFile));
}

TEST(Locate, BareNameSearchesFromWorkingDirectory)
{
    ProductTree tree;
    tree.WriteFile("a/b/c/d/file", "x");
    tree.WriteFile("a/b/" + keltest::kInfoFile, "");
    {
        WorkingDirectory cwd(tree.Path("a/b/c/d"));
        // A bare name is resolved against the working directory a/b/c/d, and the search finds a/b
        // two folders up.
        EXPECT_EQ(kelcUtil::GetRealKelInfoPath("file"), tree.Path("a/b/" + keltest::kInfoFile));
        // A name without a folder is searched the same way, whether or not it exists.
        EXPECT_EQ(kelcUtil::GetRealKelInfoPath("no-such-file"), tree.Path("a/b/" + keltest::kInfoFile));
    }
    {
        WorkingDirectory cwd(tree.Path("a"));
        // From a, the only candidate, a/b, lies below the start, so the search falls back.
        EXPECT_EQ(kelcUtil::GetRealKelInfoPath("file"), kel::cmn::kelINFO_PATH);
    }
}

TEST(Locate, NothingFoundFallsBack)
{
    ProductTree tree;
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(tree.Path("missing/file")), kel::cmn::kelINFO_PATH);
    // An empty path also gets the fallback.
    EXPECT_EQ(kelcUtil::GetRealKelInfoPath(""), kel::cmn::kelINFO_PATH);
}

// The plaintext of an information file; its version element lets the kelINFO tests compare
// decrypted text exactly.
const char kDocument[] = "<policy><version>0001.0000.0000.0007</version></policy>";

TEST(KelInfoData, DecryptsTheFileThatBelongsToThePath)
{
    ProductTree tree;
    tree.WriteFile(kUninstRel, "x");
    tree.WriteInfo(kDocument);
    // Two information files exist: the uninstaller's search reaches KEL's first, while "other" at
    // the root reaches only the root's.
    tree.WriteInfo("<policy/>", "KEL/" + keltest::kInfoFile);
    kelcUtil util(&tree.Crypto());
    std::string text;
    ASSERT_TRUE(util.GetKelInfoData(tree.Path(kUninstRel), text));
    EXPECT_EQ(text, "<policy/>");
    ASSERT_TRUE(util.GetKelInfoData(tree.Path("other"), text));
    EXPECT_EQ(text, kDocument);
}

TEST(KelInfoData, FailuresLeaveOutputAlone)
{
    ProductTree tree;
    tree.WriteFile("a/file", "x");
    kelcUtil noCipher;
    // Three utilities: one with no cipher, one whose cipher has no manager, and one that works.
    kelcCrypto noManager(static_cast<yxcZqCryptoManager*>(nullptr));
    kelcUtil withoutManager(&noManager);
    kelcUtil util(&tree.Crypto());

    std::string text = "kept";
    tree.WriteInfo(kDocument);
    EXPECT_FALSE(noCipher.GetKelInfoData(tree.Path("a/file"), text));
    EXPECT_FALSE(withoutManager.GetKelInfoData(tree.Path("a/file"), text));
    // An information file that is not ciphertext.
    tree.WriteFile("a/" + keltest::kInfoFile, kDocument);
    EXPECT_FALSE(util.GetKelInfoData(tree.Path("a/file"), text));
    // None of the three failures above wrote to text.
    EXPECT_EQ(text, "kept");
}

TEST(Ownership, BorrowedCipherOutlivesTheUtility)
{
    ProductTree tree;
    tree.WriteInfo(kDocument);
    // Lent to kelcUtil as a raw pointer; the utility's destructor must leave it alive for the
    // calls below.
    kelcCrypto* crypto = new kelcCrypto(kelutiltest::Manager());
    {
        kelcUtil util(crypto);
        std::string text;
        EXPECT_TRUE(util.GetKelInfoData(tree.Path("file"), text));
    }
    // Still ours and alive (the sanitizer build reports any use after free).
    std::string text;
    EXPECT_TRUE(crypto->DecryptFileToString(tree.Path(keltest::kInfoFile), text));
    EXPECT_EQ(text, kDocument);
    EXPECT_TRUE(yx::cmn::yxfSafeDelete(crypto));
}

TEST(Ownership, UtilityOnAManagerOwnsItsCipher)
{
    ProductTree tree;
    tree.WriteInfo(kDocument);
    // The sanitizer build reports the cipher as leaked if the utility does not delete it.
    kelcUtil util(kelutiltest::Manager());
    std::string text;
    EXPECT_TRUE(util.GetKelInfoData(tree.Path("file"), text));
    EXPECT_EQ(text, kDocument);
    // A null manager leaves the utility unable to decrypt.
    kelcUtil noManager(static_cast<yxcZqCryptoManager*>(nullptr));
    EXPECT_FALSE(noManager.GetKelInfoData(tree.Path("file"), text));
}

} // namespace
