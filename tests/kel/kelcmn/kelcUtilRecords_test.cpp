// The whole-file operations: a new information file from records, and every record read back.
#include "kelTestNames.h"
#include "kelcUtil.h"
#include "kelcUtilTestTree.h"
#include "yxTestUmaskGuard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using kel::cmn::kelsFILE_RECORD;
using kelutiltest::ProductTree;

namespace {

// Fills every field except path, which GetFileRecords sets on reading back; subHash and version
// default to empty.
kelsFILE_RECORD Record(const std::string& program, const std::string& dir, const std::string& name,
                       const std::string& hash, const std::string& subHash = "",
                       const std::string& version = "")
{
    kelsFILE_RECORD r;
    r.program = program;
    r.dirPath = dir;
    r.name = name;
    r.hash = hash;
    r.subHash = subHash;
    r.version = version;
    return r;
}

} // namespace

TEST(KelcUtilRecords, CreateThenReadBack)
{
    ProductTree tree;
    tree.WriteFile("bin/tool", "tool");
    tree.WriteFile("top & <odd>.txt", "odd");
    // The first name needs XML escaping and lies in the folder "/". The two Tool records share the
    // bin folder, and "gone" names a file that does not exist on disk.
    const std::vector<kelsFILE_RECORD> written = {
        Record("top", "/", "top & <odd>.txt", kelutiltest::Sha256Hex("odd")),
        Record("Tool", "bin", "tool", kelutiltest::Sha256Hex("tool"), "AB12", "2.3.4.5"),
        Record("Tool", "bin", "gone", "00"),
    };
    kelcUtil util(&tree.Crypto());
    {
        // Not writable by others whatever the umask: the helper trusts no such file.
        yxtest::UmaskGuard open(0);
        // With a zero umask, the mode checked below comes from the creation itself, not from the
        // process's mask.
        ASSERT_FALSE(util.CreateKelInfo(tree.Path(keltest::kInfoFile), "1.5", written)); // two fields
        ASSERT_TRUE(util.CreateKelInfo(tree.Path(keltest::kInfoFile), "1.5.0.0", written));
    }
    struct stat st {};
    ASSERT_EQ(stat(tree.Path(keltest::kInfoFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    std::vector<kelsFILE_RECORD> read;
    ASSERT_TRUE(util.GetFileRecords(tree.Path(keltest::kInfoFile), read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].path, tree.Path("top & <odd>.txt"));
    EXPECT_EQ(read[0].version, "0001.0005.0000.0000"); // the installation's, by default
    EXPECT_EQ(read[1].path, tree.Path("bin/tool"));
    EXPECT_EQ(read[1].program, "Tool");
    EXPECT_EQ(read[1].subHash, "AB12");
    EXPECT_EQ(read[1].version, "0002.0003.0004.0005");
    EXPECT_EQ(read[2].path, tree.Path("bin/gone"));
    const std::string text = tree.ReadInfo();
    // find and rfind agree only if one Tool directory element exists, so records that share a
    // program are written together.
    EXPECT_EQ(text.find("directory_info name=\"Tool\""), text.rfind("directory_info name=\"Tool\"")) << text;

    // What the readers of the product make of it.
    EXPECT_TRUE(util.CheckIntegrity(tree.Path("top & <odd>.txt"), "top"));
    // "tool" matches the entry written as "Tool", because program names are compared without
    // regard to case.
    EXPECT_TRUE(util.CheckIntegrity(tree.Path("bin/tool"), "tool"));
    yx::cmn::yxString version;
    // With the information file's own path and an empty program, the installation's version comes
    // back.
    EXPECT_TRUE(util.GetVersion(tree.Path(keltest::kInfoFile), "", version));
    EXPECT_EQ(version, "0001.0005.0000.0000");

    // Replacing keeps the file's mode; a refused write leaves the old file whole.
    ASSERT_EQ(chmod(tree.Path(keltest::kInfoFile).c_str(), 0600), 0);
    ASSERT_TRUE(util.CreateKelInfo(tree.Path(keltest::kInfoFile), "2.0.0.0", {written[1]}));
    ASSERT_EQ(stat(tree.Path(keltest::kInfoFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string before = tree.ReadInfo();
    // An empty record list is refused, and so is a record with a two-field version; neither
    // touches the file.
    EXPECT_FALSE(util.CreateKelInfo(tree.Path(keltest::kInfoFile), "3.0.0.0", {}));
    EXPECT_FALSE(
        util.CreateKelInfo(tree.Path(keltest::kInfoFile), "3.0.0.0", {Record("x", "d", "f", "", "", "1.2")}));
    EXPECT_EQ(tree.ReadInfo(), before);
    // A refused or replaced write leaves no temporary file behind in the tree's root.
    EXPECT_EQ(tree.CountEntries(""), 3); // bin, the odd file, the information file: no leftovers
}

TEST(KelcUtilRecords, ReadingFollowsTheReadersRules)
{
    ProductTree tree;
    kelcUtil util(&tree.Crypto());
    std::vector<kelsFILE_RECORD> read;
    const struct {
        const char* xml;
        bool readable;
        size_t records;
    } cases[] = {
        {"<policy><files_info><directory_info name=\"a\" path=\"d\"><file_info name=\"f\" hash=\"1\"/>"
         "<!-- ends the folder --><file_info name=\"g\"/></directory_info>"
         "<directory_info name=\"b\" path=\"e\"><file_info "
         "name=\"h\"/></directory_info></files_info></policy>",
         true, 2},
        {"<policy><files_info><directory_info name=\"a\" path=\"d\"/></files_info></policy>", false, 0},
        {"<policy><files_info><directory_info name=\"a\"><file_info "
         "name=\"f\"/></directory_info></files_info></policy>",
         false, 0},
        {"<policy><version>1</version></policy>", false, 0},
        {"<other/>", false, 0},
    };
    // SCOPED_TRACE names the failing document; read is cleared so each count covers one document.
    // In the first document the comment ends folder d before g, so only f and h are read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        tree.WriteInfo(c.xml);
        read.clear();
        EXPECT_EQ(util.GetFileRecords(tree.Path(keltest::kInfoFile), read), c.readable);
        EXPECT_EQ(read.size(), c.records);
    }
    // A missing information file is refused.
    EXPECT_FALSE(util.GetFileRecords(tree.Path("absent.yxc"), read));
    kelcUtil noCipher;
    // Without a cipher the file cannot be decrypted, so reading fails.
    EXPECT_FALSE(noCipher.GetFileRecords(tree.Path(keltest::kInfoFile), read));
}
