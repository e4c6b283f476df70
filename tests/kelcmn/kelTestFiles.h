// Small file helpers for the product-class tests: a private temporary folder and whole-file
// reads and writes.
#pragma once

#include "yxTestTempDir.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace keltest {

using Bytes = std::vector<uint8_t>;

// A folder under /tmp that lives as long as the object; Path(name) is a file in it.
class TempDir {
public:
    bool Ok() const { return m_dir.Ok(); }
    std::string Path(const std::string& name) const { return m_dir.PathOf(name); }

private:
    yxTestTempDir m_dir{"kelcmn-test-"};
};

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

inline bool CopyFile(const std::string& from, const std::string& to)
{
    return Exists(from) && WriteBytes(to, ReadBytes(from));
}

} // namespace keltest
