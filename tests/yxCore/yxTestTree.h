// A folder tree built in a fresh temporary folder, with readers that show what the system holds.
#pragma once

#include "yxTestTempDir.h"

#include "yxCore/yxcStringList.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// Fixture for tests that build real folder trees and compare them with what the library reports.
class yxTestTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Ok());
        char resolved[PATH_MAX] = {};
        // realpath resolves any links in the temporary path, so strings built by At() match the
        // paths the library reports character for character.
        ASSERT_NE(::realpath(m_dir.Path().c_str(), resolved), nullptr);
        m_root = resolved;
    }

    // The resolved folder, without a trailing "/"; paths the library hands over start with it.
    const std::string& Root() const { return m_root; }
    std::string At(const std::string& relative) const { return m_root + "/" + relative; }

    void MakeDir(const std::string& relative, mode_t mode = 0755) const
    {
        ASSERT_EQ(::mkdir(At(relative).c_str(), mode), 0) << relative;
    }
    // Creates or truncates the file with mode 0644 and asserts that every byte was written.
    void MakeFile(const std::string& relative, const std::string& bytes = "") const
    {
        const int fd = ::open(At(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative;
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    // The target is stored as given, so it may be relative or point at nothing.
    void MakeLink(const std::string& target, const std::string& relative) const
    {
        ASSERT_EQ(::symlink(target.c_str(), At(relative).c_str()), 0) << relative;
    }
    void MakeFifo(const std::string& relative) const
    {
        ASSERT_EQ(::mkfifo(At(relative).c_str(), 0644), 0) << relative;
    }

    static bool Exists(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    // Entry names in the order readdir gives them, dots included.
    static std::vector<std::string> ReaddirOrder(const std::string& folder)
    {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            // A failure to open is recorded without stopping the test, and the empty list returned
            // makes later checks fail visibly.
            ADD_FAILURE() << "cannot read " << folder;
            return names;
        }
        while (const dirent* entry = ::readdir(dir)) {
            names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        return names;
    }

    static std::vector<std::string> Entries(const yx::cmn::yxcStringList& list)
    {
        std::vector<std::string> entries;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            entries.push_back(list.GetString(i));
        }
        return entries;
    }

    // Turns any container of strings into a sorted set, for comparisons where readdir or the
    // library may give entries in any order.
    template <typename C>
    static std::set<std::string> AsSet(const C& items)
    {
        return std::set<std::string>(items.begin(), items.end());
    }

private:
    yxtest::TempDir m_dir{"yxenum-"};
    std::string m_root;
};
