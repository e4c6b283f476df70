// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

class yxTestDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/yxcore-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
    }

    void TearDown() override
    {
        if (!m_root.empty()) {
            ::nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }

    // The folder with a trailing "/".
    std::string Root() const { return m_root + "/"; }
    std::string PathOf(const std::string& name) const { return m_root + "/" + name; }

    static void WriteText(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << path;
    }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static mode_t ModeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    static bool Exists(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

private:
    // Keeps walking past an entry that will not go, so the rest is still removed.
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        static_cast<void>(std::remove(path));
        return 0;
    }

    std::string m_root;
};
