// Temporary product trees with real encrypted information files, for the kelcUtil tests.
#pragma once

#include "kelcCrypto.h"
#include "yxcZqCryptoManager.h"

#include <sys/types.h>

#include <map>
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
    ~ProductTree();
    ProductTree(const ProductTree&) = delete;
    ProductTree& operator=(const ProductTree&) = delete;

    // The product folder, resolved, ending with "/" (its name contains a space).
    const std::string& Root() const { return m_Root; }
    std::string Path(const std::string& relative) const { return m_Root + relative; }

    // Writes a plain file, creating its folders.
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    // Encrypts xml with the product cipher into the information file at relative.
    void WriteInfo(const std::string& xml, const std::string& relative = "kelinfo.yxc") const;
    // Decrypts the information file at relative.
    std::string ReadInfo(const std::string& relative = "kelinfo.yxc") const;
    // The inode of a file, to tell a rewritten file from an untouched one.
    ino_t Inode(const std::string& relative) const;
    // Number of entries in a folder of the tree.
    int CountEntries(const std::string& relativeDir) const;

    kelcCrypto& Crypto() const { return m_Crypto; }

private:
    std::string m_Top;
    std::string m_Root;
    mutable kelcCrypto m_Crypto;
};

// The uninstaller's place in the product folder.
inline constexpr char kUninstRel[] = "KEL/keluninst.app/Contents/MacOS/keluninst";

} // namespace kelutiltest
