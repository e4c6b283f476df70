// Temporary folders and whole-file reads and writes for the tests.
#pragma once

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace yxtest {

using Bytes = std::vector<uint8_t>;

// Whether anything (a link included) is at path.
inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The permission bits of path itself (not of what a link points to).
inline mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The whole file; empty when it cannot be read.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's contents; a failed write also fails the running test.
inline bool WriteText(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << path;
    return out.good();
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    return WriteText(path, std::string(bytes.begin(), bytes.end()));
}

inline bool CopyFile(const std::string& from, const std::string& to)
{
    return Exists(from) && WriteBytes(to, ReadBytes(from));
}

// Where temporary folders go: TMPDIR when it names an absolute folder, as everywhere else;
// "/tmp" otherwise.
inline std::string TempBase()
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = dir != nullptr && dir[0] == '/' ? dir : "/tmp";
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

// A fresh folder "<base>/<prefix>XXXXXX" (base: TempBase() unless given), removed with
// everything in it when the object goes. Not being able to make it fails the running test.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "yxtest-", const std::string& base = TempBase())
    {
        const std::string pattern = base + "/" + prefix + "XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) {
            m_path = buffer.data();
        }
        EXPECT_TRUE(Ok()) << "cannot make a temporary folder " << pattern;
    }
    ~TempDir()
    {
        // Depth first, and a link is removed as a link: nothing outside the folder is touched.
        if (!m_path.empty()) {
            ::nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    // The folder, without a trailing "/"; empty when it could not be made.
    const std::string& Path() const { return m_path; }
    std::string PathOf(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file named name in the folder; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = PathOf(name);
        WriteText(path, bytes);
        return path;
    }
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = PathOf(name);
        WriteBytes(path, bytes);
        return path;
    }

private:
    // Keeps walking past an entry that will not go, so the rest is still removed.
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        static_cast<void>(std::remove(path));
        return 0;
    }

    std::string m_path;
};

// A fixture owning one temporary folder for each test.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Ok()); }

    // The folder with a trailing "/".
    std::string Root() const { return m_dir.Path() + "/"; }
    std::string PathOf(const std::string& name) const { return m_dir.PathOf(name); }

    TempDir m_dir;
};

} // namespace yxtest
