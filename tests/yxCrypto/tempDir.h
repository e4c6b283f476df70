// A private temporary folder for file tests, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <unistd.h>

namespace yxtest {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/yxcrypto-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(nullptr, made);
        m_path = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        if (!m_path.empty()) {
            ::nftw(m_path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
                   16, FTW_DEPTH | FTW_PHYS);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Write(const std::string& name, const std::vector<unsigned char>& data) const
    {
        const std::string path = m_path + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        EXPECT_TRUE(out.good());
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace yxtest
