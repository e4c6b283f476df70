// The request sequence without the service host: real product folders, the real signed module,
// real uninstallers started from their checked descriptors.
#include "helperTestSupport.h"
#include "kelDefine.h"
#include "kelUninstRequest.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace helpertest;

namespace {

// A product folder built by the sandbox tool in a temporary folder, and a record of what the
// uninstaller did.
class UninstRequest : public ::testing::Test {
protected:
    void TearDown() override { yxcZqCryptoManager::FreeInstance(); }

    // Builds the product with an uninstaller script that records its runs, then runs body.
    void Build(const std::string& module, const std::string& cipher, const std::string& tail = "")
    {
        const std::string dir = FreshDir();
        m_Product = dir + "/Example Product/";
        m_Record = dir + "/runs";
        m_Uninst = m_Product + keltest::kUninstSubpath;
        ASSERT_TRUE(
            BuildProduct(m_Product, module, Script("echo ran >> '" + m_Record + "'\n" + tail), cipher));
    }

    keleUninstResult Run(int& replies, std::string& recordAtReply)
    {
        const std::string module = m_Product + keltest::kModuleFile;
        const kelsUNINSTPATHS paths = {m_Product.c_str(), module.c_str(), m_Uninst.c_str(),
                                       kel::cmn::kelUNINST};
        return kelfRunUninstRequest(paths, getuid(), [&] {
            ++replies;
            recordAtReply = ReadText(m_Record);
        });
    }

    std::string m_Product;
    std::string m_Record;
    std::string m_Uninst;
};

TEST_F(UninstRequest, GenuineUninstallerRunsBeforeTheReplyAndTheManagerStays)
{
    Build(ZQCF_PATH, "");
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), keleUninstResult::Replied);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(atReply, "ran\n"); // the run had ended when the reply was made
    EXPECT_NE(yxcZqCryptoManager::GetInstance(""), nullptr);

    // A second request uses the loaded module and runs the uninstaller again.
    EXPECT_EQ(Run(replies, atReply), keleUninstResult::Replied);
    EXPECT_EQ(replies, 2);
    EXPECT_EQ(atReply, "ran\nran\n");
}

TEST_F(UninstRequest, FailureStatusOfTheUninstallerStillReplies)
{
    Build(ZQCF_PATH, "", "exit 7");
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), keleUninstResult::Replied);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(atReply, "ran\n");
}

TEST_F(UninstRequest, AlteredUninstallerIsNotRunAndTheManagerIsFreed)
{
    Build(ZQCF_PATH, "");
    ASSERT_TRUE(AlterFile(m_Uninst));
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), keleUninstResult::NotGenuine);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(ReadText(m_Record), "");
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
}

TEST_F(UninstRequest, ModuleOfAnotherTeamLoadsNothingAndRunsNothing)
{
    Build(ZQCF_OTHERTEAM_PATH, ZQCF_PATH);
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), keleUninstResult::NoManager);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(ReadText(m_Record), "");
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
}

TEST_F(UninstRequest, PathsWithShellCharactersAreRunAsTheyStand)
{
    // No shell is involved any more: a folder named like a command substitution is just a name.
    const std::string dir = FreshDir() + "/$(touch pwned)\"; `id`";
    m_Product = dir + "/Example Product/";
    m_Record = FreshDir() + "/runs";
    m_Uninst = m_Product + keltest::kUninstSubpath;
    ASSERT_TRUE(BuildProduct(m_Product, ZQCF_PATH, Script("echo ran >> '" + m_Record + "'"), ""));
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), keleUninstResult::Replied);
    EXPECT_EQ(atReply, "ran\n");
    EXPECT_FALSE(std::filesystem::exists("/pwned"));
}

// A module that needs a library shipped beside it (found through its run path, "$ORIGIN") is
// loaded from its installed path, where it finds that library.
TEST_F(UninstRequest, AModuleFindsTheLibraryBesideIt)
{
    Build(ZQCF_SIBLINGUSER_PATH, ZQCF_PATH);
    ASSERT_TRUE(yxtest::CopyFile(ZQCF_SIBLING_PATH, m_Product + "libzqcf_sibling.so"));
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), keleUninstResult::Replied);
    EXPECT_EQ(atReply, "ran\n");
    EXPECT_TRUE(std::filesystem::exists(m_Product + keltest::kModuleFile));
}

} // namespace
