// A private folder under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include "yxTestTempDir.h"

#include <fstream>
#include <iterator>
#include <string>

// Keeps one yxTestTempDir with the prefix "yxxml-test-"; Path, Write and Read work on names inside
// it, always in binary mode, so bytes pass through unchanged.
class TempDir {
public:
    bool Ok() const { return m_dir.Ok(); }
    std::string Path(const std::string& name) const { return m_dir.PathOf(name); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file; a file that cannot be opened yields an empty string.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    yxTestTempDir m_dir{"yxxml-test-"};
};
