// A module file replaced between the signature check and the load must not be what is used,
// and, the file being no longer the one checked, nothing is deleted. Linked with --wrap=dlopen:
// the manager's first call into the loader of the chosen kind (its look for a resident image,
// or the load itself) swaps the file.
#include "kelTestNames.h"
#include "yxTestTempDir.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>

#include <string>

extern "C" void* __real_dlopen(const char* file, int mode);

namespace {

std::string g_swapFrom; // replaces g_swapTo on the first call of the chosen kind
std::string g_swapTo;
bool g_onLoad = false; // swap on the load itself (else on the look for a resident image)

} // namespace

extern "C" void* __wrap_dlopen(const char* file, int mode)
{
    const bool load = (mode & RTLD_NOLOAD) == 0;
    if (!g_swapFrom.empty() && load == g_onLoad) {
        rename(g_swapFrom.c_str(), g_swapTo.c_str());
        g_swapFrom.clear();
    }
    return __real_dlopen(file, mode);
}

namespace {

TEST(ZqManagerSwap, FileSwappedAfterTheCheckIsNotUsed)
{
    for (const bool onLoad : {false, true}) {
        SCOPED_TRACE(onLoad ? "swapped as it is loaded" : "swapped before it is loaded");
        yxtest::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string path = dir.PathOf(keltest::kModuleFile);
        const std::string impostor = dir.PathOf("impostor.dylib");
        ASSERT_TRUE(yxtest::CopyFile(ZQCF_PATH, path));
        // Vendor-signed too, but its initialise fails: were it taken for the module, it would
        // leave no context and be deleted.
        ASSERT_TRUE(yxtest::CopyFile(ZQCF_INITFAIL_PATH, impostor));
        g_swapFrom = impostor;
        g_swapTo = path;
        g_onLoad = onLoad;

        yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(path);
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(g_swapFrom.empty()) << "the manager never called the loader that way";
        EXPECT_FALSE(manager->IsModuleLoaded());
        _tag_sk_key_buffer key{};
        key.keyLen = 32;
        uint8_t plain[3] = {1, 2, 3};
        uint8_t cipher[16] = {};
        uint32_t length = sizeof cipher;
        EXPECT_EQ(manager->ZqEncSymk(&key, ARIA_OP_MODE_CBC, plain, 3, cipher, &length), 4u);
        EXPECT_EQ(yxtest::ReadBytes(path), yxtest::ReadBytes(ZQCF_INITFAIL_PATH))
            << "the swap did not happen";
        EXPECT_TRUE(yxtest::Exists(path)) << "a file that was not the one checked was deleted";
        EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());
    }
}

} // namespace
