/*
 * Helpers for the kelcUtil tests. A global gtest environment loads the crypto manager once, from a
 * private copy of the signed module, and frees it after the last test. ProductTree builds a
 * product folder under a fresh temporary directory and reads and writes plain and encrypted files
 * in it through a kelcCrypto made from that manager. A ProductTree must therefore be constructed
 * inside a test, after the environment's SetUp has set the manager.
 */
#include "kelcUtilTestTree.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace kelutiltest {

namespace {

// Returns the canonical path, with symlinks resolved, of a new folder named prefix plus six random
// characters under the system temporary directory. On failure it records a test failure and
// returns an empty string.
std::string MakeTempDir(const char* prefix)
{
    std::string pattern = (fs::temp_directory_path() / prefix).string() + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return std::string();
    }
    return fs::canonical(buffer.data()).string();
}

// Loads the module once per test program and frees it at the end, as the helper's process does.
class ManagerEnvironment : public ::testing::Environment {
public:
    // Copies the module into its own temporary folder first, so that GetInstance verifies and
    // loads that copy. A failed load ends SetUp with a fatal failure and leaves s_Manager null.
    void SetUp() override
    {
        m_Dir = MakeTempDir("kelutil-module");
        const std::string copy = m_Dir + "/libzqcf_osx_u.dylib";
        fs::copy_file(ZQCF_MODULE_PATH, copy);
        s_Manager = yxcZqCryptoManager::GetInstance(copy);
        ASSERT_NE(s_Manager, nullptr) << "the signed module did not verify or load";
    }
    void TearDown() override
    {
        // Frees the manager only if SetUp obtained one; the folder holding the module copy is
        // removed either way.
        if (s_Manager != nullptr) {
            yxcZqCryptoManager::FreeInstance();
            s_Manager = nullptr;
        }
        std::error_code ignored;
        fs::remove_all(m_Dir, ignored);
    }

    static yxcZqCryptoManager* s_Manager;

private:
    std::string m_Dir;
};

yxcZqCryptoManager* ManagerEnvironment::s_Manager = nullptr;

// Registration happens during static initialisation, before main runs the tests; gtest takes
// ownership of the environment object.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

} // namespace

yxcZqCryptoManager* Manager()
{
    return ManagerEnvironment::s_Manager;
}

std::string Sha256Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        ADD_FAILURE() << "EVP_Digest failed";
        return std::string();
    }
    // Each byte gives two digits, high nibble first: 0xab becomes "ab", so a 32-byte SHA-256
    // digest gives 64 characters.
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0f];
    }
    return hex;
}

// Keys are handled in the map's sorted order, so a value that contains a later key's token is
// expanded too.
std::string Expand(std::string text, const std::map<std::string, std::string>& values)
{
    for (const auto& [key, value] : values) {
        const std::string token = "{" + key + "}";
        for (size_t at = text.find(token); at != std::string::npos;
             at = text.find(token, at + value.size())) {
            text.replace(at, token.size(), value);
        }
    }
    return text;
}

// m_Crypto is built from whatever Manager() returns at construction time.
ProductTree::ProductTree() : m_Top(MakeTempDir("kelutil")), m_Crypto(Manager())
{
    m_Root = m_Top + "/Tessaly V1/";
    fs::create_directories(m_Root);
}

ProductTree::~ProductTree()
{
    std::error_code ignored;
    fs::remove_all(m_Top, ignored);
}

void ProductTree::WriteFile(const std::string& relative, const std::string& content) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // A fatal assertion here ends only WriteFile, not the calling test.
    ASSERT_TRUE(out.good()) << path;
}

std::string ProductTree::ReadFile(const std::string& relative) const
{
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ProductTree::WriteInfo(const std::string& xml, const std::string& relative) const
{
    fs::create_directories(fs::path(Path(relative)).parent_path());
    ASSERT_TRUE(m_Crypto.EncryptStringToFile(xml, Path(relative)));
}

std::string ProductTree::ReadInfo(const std::string& relative) const
{
    std::string text;
    EXPECT_TRUE(m_Crypto.DecryptFileToString(Path(relative), text)) << relative;
    return text;
}

ino_t ProductTree::Inode(const std::string& relative) const
{
    // Zero-initialised, so a failed stat reports a failure and returns inode 0.
    struct stat st {};
    EXPECT_EQ(stat(Path(relative).c_str(), &st), 0) << relative;
    return st.st_ino;
}

int ProductTree::CountEntries(const std::string& relativeDir) const
{
    int count = 0;
    // The iterator throws if the folder is missing. The "." and ".." entries are not counted.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Path(relativeDir))) {
        ++count;
    }
    return count;
}

} // namespace kelutiltest
