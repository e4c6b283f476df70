// Small file helpers for the product-class tests: a private temporary folder and whole-file
// reads and writes.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace keltest {

using Bytes = std::vector<uint8_t>;

// A folder under /tmp that lives as long as the object.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/kelcmn-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            m_path = pattern;
        }
    }
    ~TempDir()
    {
        if (!m_path.empty()) {
            nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        return remove(path);
    }
    std::string m_path;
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
