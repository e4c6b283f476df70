// Temporary product trees with real encrypted information files, for the kelcUtil tests.
#pragma once

#include "kelTestNames.h"
#include "kelcCrypto.h"
#include "yxTestTempDir.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace kelutiltest {

// The process-wide manager, obtained as the helper obtains it: from a copy of the built,
// signed module, verified and loaded by GetInstance. Freed when the test program ends.
yxcZqCryptoManager* Manager();

// Lower-case hexadecimal SHA-256 computed by OpenSSL.
std::string Sha256Hex(const std::string& data);

// Replaces every "{KEY}" of text by its value.
std::string Expand(std::string text, const std::map<std::string, std::string>& values);

// A product folder under a fresh temporary directory, removed with everything in it.
class ProductTree {
public:
    ProductTree();
    ProductTree(const ProductTree&) = delete;
    ProductTree& operator=(const ProductTree&) = delete;

    // The product folder, resolved, ending with "/" (its name contains a space).
    const std::string& Root() const { return m_Root; }
    std::string Path(const std::string& relative) const { return m_Root + relative; }

    // Writes a plain file, creating its folders.
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    // Encrypts xml with the product cipher into the information file at relative.
    void WriteInfo(const std::string& xml, const std::string& relative = keltest::kInfoFile) const;
    // Decrypts the information file at relative.
    std::string ReadInfo(const std::string& relative = keltest::kInfoFile) const;
    // The inode of a file, to tell a rewritten file from an untouched one.
    ino_t Inode(const std::string& relative) const;
    // Number of entries in a folder of the tree.
    int CountEntries(const std::string& relativeDir) const;

    kelcCrypto& Crypto() const { return m_Crypto; }

private:
    yxtest::TempDir m_Top{"kelutil."};
    std::string m_Root;
    mutable kelcCrypto m_Crypto;
};

// A sample uninstaller's place, four folders below the product folder: the information-file
// code knows no fixed place of its own, so its tests keep this one with the policies below.
inline constexpr char kUninstRel[] = "KEL/keluninst.app/Contents/MacOS/keluninst";

// ---- Definitions -------------------------------------------------------------------------

namespace fs = std::filesystem;

namespace detail {

// The folder with every link in its path resolved.
inline std::string Resolved(const yxtest::TempDir& dir)
{
    if (!dir.Ok()) {
        ADD_FAILURE() << "mkdtemp failed";
        return std::string();
    }
    return fs::canonical(dir.Path()).string();
}

// Loads the module once per test program and frees it at the end, as the helper's process does.
class ManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_Dir.emplace("kelutil-module.");
        const std::string copy = Resolved(*m_Dir) + "/" + keltest::kModuleFile;
        fs::copy_file(ZQCF_PATH, copy);
        s_Manager = yxcZqCryptoManager::GetInstance(copy);
        ASSERT_NE(s_Manager, nullptr) << "the signed module did not verify or load";
    }
    void TearDown() override
    {
        if (s_Manager != nullptr) {
            yxcZqCryptoManager::FreeInstance();
            s_Manager = nullptr;
        }
        m_Dir.reset();
    }

    static inline yxcZqCryptoManager* s_Manager = nullptr;

private:
    std::optional<yxtest::TempDir> m_Dir;
};

[[maybe_unused]] inline ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

} // namespace detail

inline yxcZqCryptoManager* Manager()
{
    return detail::ManagerEnvironment::s_Manager;
}

inline std::string Sha256Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        ADD_FAILURE() << "EVP_Digest failed";
        return std::string();
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0f];
    }
    return hex;
}

inline std::string Expand(std::string text, const std::map<std::string, std::string>& values)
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

inline ProductTree::ProductTree() : m_Root(detail::Resolved(m_Top) + "/Example Product/"), m_Crypto(Manager())
{
    fs::create_directories(m_Root);
}

inline void ProductTree::WriteFile(const std::string& relative, const std::string& content) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ProductTree::ReadFile(const std::string& relative) const
{
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void ProductTree::WriteInfo(const std::string& xml, const std::string& relative) const
{
    fs::create_directories(fs::path(Path(relative)).parent_path());
    ASSERT_TRUE(m_Crypto.EncryptStringToFile(xml, Path(relative)));
}

inline std::string ProductTree::ReadInfo(const std::string& relative) const
{
    std::string text;
    EXPECT_TRUE(m_Crypto.DecryptFileToString(Path(relative), text)) << relative;
    return text;
}

inline ino_t ProductTree::Inode(const std::string& relative) const
{
    struct stat st {};
    EXPECT_EQ(stat(Path(relative).c_str(), &st), 0) << relative;
    return st.st_ino;
}

inline int ProductTree::CountEntries(const std::string& relativeDir) const
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Path(relativeDir))) {
        ++count;
    }
    return count;
}

} // namespace kelutiltest
