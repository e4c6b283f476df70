// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

// Each test gets its own folder. SetUp ends the test at once when the folder could not be made, so
// no helper runs against a missing path.
class yxTestDir : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Ok()); }

    // The folder with a trailing "/".
    std::string Root() const { return m_dir.Path() + "/"; }
    std::string PathOf(const std::string& name) const { return m_dir.PathOf(name); }

    static void WriteText(const std::string& path, const std::string& bytes)
    {
        // Binary and truncating, so the file holds exactly the given bytes; the check afterwards
        // catches both a failed open and a failed write.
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
        // lstat reports a symbolic link's own mode, not its target's. The mask keeps permission
        // and special bits, so 0100644 gives 0644.
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    static bool Exists(const std::string& path)
    {
        struct stat st {};
        // lstat makes a dangling symbolic link count as existing.
        return ::lstat(path.c_str(), &st) == 0;
    }

private:
    yxTestTempDir m_dir{"yxcore-"};
};
