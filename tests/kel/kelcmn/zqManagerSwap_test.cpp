// A module file replaced between the signature check and the load must not be what gets
// loaded. Linked with --wrap=dlopen: the manager's first call into the loader swaps the file.
#include "yxTestTempDir.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

extern "C" void* __real_dlopen(const char* file, int mode);

namespace {

std::string g_swapFrom; // replaces g_swapTo on the first load
std::string g_swapTo;
std::string g_firstName;

} // namespace

extern "C" void* __wrap_dlopen(const char* file, int mode)
{
    if (!g_swapFrom.empty()) {
        g_firstName = file != nullptr ? file : "";
        rename(g_swapFrom.c_str(), g_swapTo.c_str());
        g_swapFrom.clear();
    }
    return __real_dlopen(file, mode);
}

namespace {

TEST(ZqManagerSwap, FileSwappedAfterTheCheckIsNotLoaded)
{
    yxtest::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.PathOf("libzqcf_osx_u.dylib");
    const std::string impostor = dir.PathOf("impostor.dylib");
    ASSERT_TRUE(yxtest::CopyFile(ZQCF_PATH, path));
    // Vendor-signed too, but its initialise fails: loading it would leave no context and
    // delete the file.
    ASSERT_TRUE(yxtest::CopyFile(ZQCF_INITFAIL_PATH, impostor));
    g_swapFrom = impostor;
    g_swapTo = path;

    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(path);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(g_swapFrom.empty()) << "the manager never called the loader";
    EXPECT_EQ(g_firstName.rfind("/proc/self/fd/", 0), 0u) << g_firstName;
    EXPECT_EQ(yxtest::ReadBytes(path), yxtest::ReadBytes(ZQCF_INITFAIL_PATH)) << "the swap happened";

    _tag_sk_key_buffer key{};
    key.keyLen = 32;
    uint8_t plain[3] = {1, 2, 3};
    uint8_t cipher[16] = {};
    uint32_t length = sizeof cipher;
    EXPECT_EQ(manager->ZqEncSymk(&key, ARIA_OP_MODE_CBC, plain, 3, cipher, &length), 0u)
        << "the swapped-in file was loaded";
    EXPECT_TRUE(yxtest::Exists(path));
    EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());
}

} // namespace
