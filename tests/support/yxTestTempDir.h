// A fresh folder under /tmp for a test, removed with everything in it when the object goes.
#pragma once

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class yxTestTempDir {
public:
    // The folder is "/tmp/<prefix>XXXXXX"; Ok() tells whether it was made.
    explicit yxTestTempDir(const std::string& prefix)
    {
        const std::string pattern = "/tmp/" + prefix + "XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) {
            m_path = buffer.data();
        }
    }
    ~yxTestTempDir()
    {
        // Depth first, and a link is removed as a link: nothing outside the folder is touched.
        if (!m_path.empty()) {
            ::nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    yxTestTempDir(const yxTestTempDir&) = delete;
    yxTestTempDir& operator=(const yxTestTempDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    // The folder, without a trailing "/"; empty when it could not be made.
    const std::string& Path() const { return m_path; }
    std::string PathOf(const std::string& name) const { return m_path + "/" + name; }

private:
    // Keeps walking past an entry that will not go, so the rest is still removed.
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        static_cast<void>(std::remove(path));
        return 0;
    }

    std::string m_path;
};
