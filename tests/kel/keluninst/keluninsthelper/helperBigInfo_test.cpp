// The request sequence on the information file of a big product: half a million records.
// Its own program, since it needs minutes under the sanitizers.
#include "helperTestSupport.h"
#include "kelDefine.h"
#include "kelUninstRequest.h"
#include "kelcUtil.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace helpertest;

namespace {

class BigProduct : public ::testing::Test {
protected:
    void TearDown() override { yxcZqCryptoManager::FreeInstance(); }
};

// Products with runtimes and frameworks record hundreds of thousands of files: an information
// file of half a million records, the uninstaller's last of all, is read and the request served.
TEST_F(BigProduct, AnInformationFileOfHalfAMillionFilesIsServed)
{
    const std::string dir = FreshDir();
    const std::string product = dir + "/Example Product/";
    const std::string record = dir + "/runs";
    const std::string uninst = product + keltest::kUninstSubpath;
    const std::string module = product + keltest::kModuleFile;
    ASSERT_TRUE(BuildProduct(product, ZQCF_PATH, Script("echo ran >> '" + record + "'\n")));
    const std::string info = product + keltest::kInfoFile;
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(module);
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
    const kelsUNINSTPATHS paths = {product.c_str(), module.c_str(), uninst.c_str(), kel::cmn::kelUNINST};
    EXPECT_EQ(kelfRunUninstRequest(paths, getuid(),
                                   [&] {
                                       ++replies;
                                       atReply = ReadText(record);
                                   }),
              keleUninstResult::Replied);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(atReply, "ran\n");
}

} // namespace
