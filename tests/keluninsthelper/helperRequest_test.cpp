// The request sequence without the service host: real product folders, the real signed module,
// real uninstallers started from their checked descriptors.
#include "HelperTestSupport.h"
#include "kelDefine.h"
#include "kelUninstRequest.h"
#include "kelcUtil.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
        m_Product = dir + "/Tessaly V1/";
        m_Record = dir + "/runs";
        m_Uninst = m_Product + "KEL/keluninst.app/Contents/MacOS/keluninst";
        ASSERT_TRUE(
            BuildProduct(m_Product, module, Script("echo ran >> '" + m_Record + "'\n" + tail), cipher));
    }

    keleUninstResult Run(int& replies, std::string& recordAtReply)
    {
        const std::string module = m_Product + "libzqcf_osx_u.dylib";
        const kelsUNINSTPATHS paths = {m_Product.c_str(), module.c_str(), m_Uninst.c_str(),
                                       kel::cmn::kelUNINST};
        return kelfRunUninstRequest(paths, [&] {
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
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_REPLIED);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(atReply, "ran\n"); // the run had ended when the reply was made
    EXPECT_NE(yxcZqCryptoManager::GetInstance(""), nullptr);

    // A second request uses the loaded module and runs the uninstaller again.
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_REPLIED);
    EXPECT_EQ(replies, 2);
    EXPECT_EQ(atReply, "ran\nran\n");
}

TEST_F(UninstRequest, FailureStatusOfTheUninstallerStillReplies)
{
    Build(ZQCF_PATH, "", "exit 7");
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_REPLIED);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(atReply, "ran\n");
}

TEST_F(UninstRequest, AlteredUninstallerIsNotRunAndTheManagerIsFreed)
{
    Build(ZQCF_PATH, "");
    ASSERT_TRUE(AlterFile(m_Uninst));
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_NOT_GENUINE);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(ReadText(m_Record), "");
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
}

TEST_F(UninstRequest, ModuleOfAnotherTeamLoadsNothingAndRunsNothing)
{
    Build(ZQCF_OTHERTEAM_PATH, ZQCF_PATH);
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_NO_MANAGER);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(ReadText(m_Record), "");
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
}

TEST_F(UninstRequest, PathsWithShellCharactersAreRunAsTheyStand)
{
    // No shell is involved any more: a folder named like a command substitution is just a name.
    const std::string dir = FreshDir() + "/$(touch pwned)\"; `id`";
    m_Product = dir + "/Tessaly V1/";
    m_Record = FreshDir() + "/runs";
    m_Uninst = m_Product + "KEL/keluninst.app/Contents/MacOS/keluninst";
    ASSERT_TRUE(BuildProduct(m_Product, ZQCF_PATH, Script("echo ran >> '" + m_Record + "'"), ""));
    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_REPLIED);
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
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_REPLIED);
    EXPECT_EQ(atReply, "ran\n");
    EXPECT_TRUE(std::filesystem::exists(m_Product + "libzqcf_osx_u.dylib"));
}

// Products with runtimes and frameworks record hundreds of thousands of files: an information
// file of half a million records, the uninstaller's last of all, is read and the request served.
TEST_F(UninstRequest, AnInformationFileOfHalfAMillionFilesIsServed)
{
    Build(ZQCF_PATH, "");
    const std::string info = m_Product + "kelinfo.yxc";
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(m_Product + "libzqcf_osx_u.dylib");
    ASSERT_NE(manager, nullptr);
    std::vector<kel::cmn::kelsFILE_RECORD> records;
    {
        kelcUtil util(manager);
        ASSERT_TRUE(util.GetFileRecords(info, records));
    }
    // Folders that sort before the product's own, so that the uninstaller's record comes last.
    std::vector<kel::cmn::kelsFILE_RECORD> all;
    const size_t extra = 500000;
    all.reserve(extra + records.size());
    char folder[80];
    char name[64];
    for (size_t i = 0; i < extra; ++i) {
        kel::cmn::kelsFILE_RECORD r;
        r.program = "runtime";
        std::snprintf(folder, sizeof folder, "Frameworks/Runtime.framework/Resources/group%05zu", i / 100);
        std::snprintf(name, sizeof name, "localized-resource-%07zu.strings", i);
        r.dirPath = folder;
        r.name = name;
        r.hash = std::string(64, "0123456789abcdef"[i % 16]);
        all.push_back(std::move(r));
    }
    for (kel::cmn::kelsFILE_RECORD& r : records) {
        r.path.clear();
        all.push_back(std::move(r));
    }
    {
        kelcUtil util(manager);
        ASSERT_TRUE(util.CreateKelInfo(info, "0001.0000.0000.0000", all));
    }
    ASSERT_GT(std::filesystem::file_size(info), 64u << 20) << "not the size of a big product's file";

    int replies = 0;
    std::string atReply;
    EXPECT_EQ(Run(replies, atReply), kelUNINST_RESULT_REPLIED);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(atReply, "ran\n");
}

} // namespace
