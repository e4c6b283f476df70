// What kelcUtil reads of an information file, whoever reads it: regular files within the size
// and nesting caps only. And, once trusted owners are set, nothing another user could change.
#include "kelDefine.h"
#include "kelTestNames.h"
#include "kelcUtil.h"
#include "kelcUtilTestTree.h"
#include "plat/yxcTrustedOwners.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using kelutiltest::kUninstRel;
using kelutiltest::ProductTree;
using kelutiltest::Sha256Hex;

namespace {

constexpr uid_t kOtherUser = 64000;
const std::string kUninstBody = "uninstaller executable\n";

std::string Policy(const std::string& inner = "")
{
    return "<policy><version>1</version><files_info><directory_info name=\"keluninst\" "
           "path=\"KEL/keluninst.app/Contents/MacOS\"><file_info name=\"keluninst\" hash=\"" +
           Sha256Hex(kUninstBody) + "\"/>" + inner + "</directory_info></files_info></policy>";
}

// Elements nested to depth in all, counting the four of the policy around them.
std::string NestedPolicy(size_t depth)
{
    std::string open;
    std::string close;
    for (size_t i = 4; i < depth; ++i) {
        open += "<n>";
        close = "</n>" + close;
    }
    return Policy("<file_info name=\"other\" hash=\"0\">" + open + close + "</file_info>");
}

class InfoBounds : public ::testing::Test {
protected:
    void SetUp() override { m_Tree.WriteFile(kUninstRel, kUninstBody); }

    bool Check(const yx::plat::yxcTrustedOwners* trust = nullptr)
    {
        kelcUtil util(&m_Tree.Crypto());
        util.SetTrustedOwners(trust);
        return util.CheckIntegrity(m_Tree.Path(kUninstRel), "keluninst");
    }
    bool Data()
    {
        kelcUtil util(&m_Tree.Crypto());
        std::string text;
        return util.GetKelInfoData(m_Tree.Path(kUninstRel), text);
    }
    bool Records(const yx::plat::yxcTrustedOwners* trust = nullptr)
    {
        kelcUtil util(&m_Tree.Crypto());
        util.SetTrustedOwners(trust);
        std::vector<kel::cmn::kelsFILE_RECORD> records;
        return util.GetFileRecords(m_Tree.Path(keltest::kInfoFile), records);
    }

    ProductTree m_Tree;
};

TEST_F(InfoBounds, NestingUpToTheCapIsReadAndOneLevelMoreIsNot)
{
    m_Tree.WriteInfo(NestedPolicy(kel::cmn::kelINFO_NESTING_MAX));
    EXPECT_TRUE(Check());
    EXPECT_TRUE(Data());
    EXPECT_TRUE(Records());
    m_Tree.WriteInfo(NestedPolicy(kel::cmn::kelINFO_NESTING_MAX + 1));
    EXPECT_FALSE(Check());
    EXPECT_FALSE(Data());
    EXPECT_FALSE(Records());
}

// Text the parser would stop on is refused whole, even where the parser would keep what it
// read before the error: the record list never comes from half a document.
TEST_F(InfoBounds, TextCutShortIsNotRead)
{
    const std::string policy = Policy("<file_info name=\"other\" hash=\"0\"/>");
    const std::string cut = policy.substr(0, policy.find("other") + 2);
    m_Tree.WriteInfo(cut);
    EXPECT_FALSE(Data());
    EXPECT_FALSE(Records());
    m_Tree.WriteInfo(policy);
    EXPECT_TRUE(Data());
    EXPECT_TRUE(Records());
}

TEST_F(InfoBounds, WhatIsNoRegularFileOrTooBigIsNotRead)
{
    const std::string info = m_Tree.Path(keltest::kInfoFile);
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        // Opened for reading, a FIFO without a writer would block for good.
        {"FIFO", [&] { return mkfifo(info.c_str(), 0644) == 0; }},
        {"device", [&] { return mknod(info.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; }},
        {"one byte over the cap",
         [&] {
             const int fd = open(info.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
             const bool ok = fd >= 0 && ftruncate(fd, off_t{kel::cmn::kelINFO_FILE_MAX} + 1) == 0;
             close(fd);
             return ok;
         }},
    };
    for (const auto& c : cases) {
        unlink(info.c_str());
        ASSERT_TRUE(c.make()) << c.what;
        EXPECT_FALSE(Check()) << c.what;
        EXPECT_FALSE(Data()) << c.what;
        EXPECT_FALSE(Records()) << c.what;
    }
}

TEST_F(InfoBounds, TrustedOwnersRefuseWhatAnotherUserCouldChange)
{
    m_Tree.WriteInfo(Policy());
    const yx::plat::yxcTrustedOwners root;
    ASSERT_TRUE(Check(&root));
    ASSERT_TRUE(Records(&root));

    const struct {
        const char* what;
        std::string path;
        std::function<int(const char*)> change;
        std::function<int(const char*)> undo;
        bool onInfoPath; // the information file or a folder above it: its direct readers refuse it too
    } cases[] = {
        {"information file of another owner", m_Tree.Path(keltest::kInfoFile),
         [](const char* p) { return chown(p, kOtherUser, 0); }, [](const char* p) { return chown(p, 0, 0); },
         true},
        {"group-writable folder the lookup passes", m_Tree.Path("KEL/keluninst.app"),
         [](const char* p) { return chmod(p, 0775); }, [](const char* p) { return chmod(p, 0755); }, false},
        {"group-writable product folder", m_Tree.Path(""), [](const char* p) { return chmod(p, 0775); },
         [](const char* p) { return chmod(p, 0755); }, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.change(c.path.c_str()), 0) << c.what;
        EXPECT_FALSE(Check(&root)) << c.what;
        EXPECT_EQ(Records(&root), !c.onInfoPath) << c.what;
        EXPECT_TRUE(Check()) << c.what << ": without trusted owners, owners are not looked at";
        ASSERT_EQ(c.undo(c.path.c_str()), 0) << c.what;
    }
    // A file planted beside the uninstaller is refused, not passed over.
    const std::string beside = "KEL/keluninst.app/Contents/MacOS/" + keltest::kInfoFile;
    m_Tree.WriteInfo("<policy><version>1</version><files_info><directory_info name=\"keluninst\" path=\"\">"
                     "<file_info name=\"keluninst\" hash=\"" +
                         Sha256Hex(kUninstBody) + "\"/></directory_info></files_info></policy>",
                     beside);
    ASSERT_EQ(chown(m_Tree.Path(beside).c_str(), kOtherUser, 0), 0);
    EXPECT_FALSE(Check(&root));
    const yx::plat::yxcTrustedOwners withOther(kOtherUser);
    EXPECT_TRUE(Check(&withOther)); // once its owner is trusted, it is the file the lookup finds
    EXPECT_TRUE(Check());
}

} // namespace
