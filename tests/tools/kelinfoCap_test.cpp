// kelinfo create never writes an information file the readers would refuse: above the cap it
// fails, names the cap, and leaves no file behind. Built against product classes with a
// 64 KiB cap, which a tree of a few hundred files exceeds.
#include "kelInfoCreate.h"
#include "kelTestNames.h"
#include "kelcUtil.h"
#include "yxTestTempDir.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

static_assert(kel::cmn::kelINFO_FILE_MAX == 65536, "built against the small-cap product classes");

// A product tree of n files under root.
void MakeTree(const std::string& root, int n)
{
    for (int i = 0; i < n; ++i) {
        const fs::path file = fs::path(root) / ("Resources/group" + std::to_string(i / 50)) /
                              ("localized-resource-" + std::to_string(i) + ".strings");
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "resource " << i << "\n";
    }
}

TEST(KelinfoCreateCap, AFileAboveTheCapIsNotWrittenAndTheCapIsNamed)
{
    yxtest::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string module = dir.PathOf(keltest::kModuleFile);
    fs::copy_file(ZQCF_PATH, module);
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(module);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsModuleLoaded());

    const struct {
        int files;
        bool written;
    } cases[] = {{50, true}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        const std::string root = dir.PathOf("product" + std::to_string(c.files));
        MakeTree(root, c.files);
        kel::tool::kelsCREATE_REQUEST request;
        request.root = root;
        request.output = dir.PathOf("info" + std::to_string(c.files) + ".yxc");
        kel::tool::kelsCREATE_ERROR error;
        kelcUtil util(manager);
        EXPECT_EQ(kel::tool::CreateInfoFile(util, request, &error), c.written) << error.message;
        EXPECT_EQ(fs::exists(request.output), c.written);
        if (c.written) {
            EXPECT_LE(fs::file_size(request.output), kel::cmn::kelINFO_FILE_MAX);
            std::vector<kel::cmn::kelsFILE_RECORD> records;
            EXPECT_TRUE(util.GetFileRecords(request.output, records));
            EXPECT_EQ(records.size(), static_cast<size_t>(c.files));
        } else {
            EXPECT_NE(error.message.find("65536 bytes"), std::string::npos) << error.message;
            EXPECT_NE(error.message.find(std::to_string(c.files) + " files"), std::string::npos)
                << error.message;
            EXPECT_FALSE(error.input);
        }
    }
    yxcZqCryptoManager::FreeInstance();
}

} // namespace
