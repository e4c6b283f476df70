#include "general/yxcFileUtilImpl.h"

#include "general/yxfPathGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace yx {
namespace cmn {

namespace {

constexpr size_t kCopyChunk = 1024;

// Closes the stream on every return path that did not close it already.
class StreamCloser {
public:
    explicit StreamCloser(FILE* stream) : m_pStream(stream) {}
    ~StreamCloser()
    {
        if (m_pStream != nullptr) {
            static_cast<void>(std::fclose(m_pStream));
        }
    }
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;

    FILE* Get() const { return m_pStream; }
    // Closes now and tells whether everything buffered reached the file.
    bool Close()
    {
        FILE* stream = m_pStream;
        m_pStream = nullptr;
        return std::fclose(stream) == 0;
    }

private:
    FILE* m_pStream;
};

bool IsSameFile(const struct stat& a, const yxString& path)
{
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies exactly size bytes; a short read or write is a failed copy, not a shorter file.
bool CopyBytes(FILE* in, FILE* out, uint64_t size)
{
    char buffer[kCopyChunk];
    while (size > 0) {
        std::memset(buffer, 0, sizeof(buffer));
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, sizeof(buffer)));
        if (std::fread(buffer, 1, chunk, in) != chunk || std::fwrite(buffer, 1, chunk, out) != chunk) {
            return false;
        }
        size -= chunk;
    }
    return true;
}

} // namespace

bool yxcFileUtilImpl::Copy(const yxString& source, const yxString& destination, bool overwrite)
{
    if (!_yxfIsSystemText(source) || !_yxfIsSystemText(destination)) {
        return false;
    }
    if (!IsExists(source) || (!overwrite && IsExists(destination))) {
        return false;
    }
    struct stat sourceStat {};
    if (::stat(source.c_str(), &sourceStat) != 0 || !MakeFolderOf(destination)) {
        return false;
    }
    // Opening the destination for writing would empty the source before a byte is read.
    if (IsSameFile(sourceStat, destination)) {
        errno = EINVAL;
        return false;
    }
    StreamCloser in(std::fopen(source.c_str(), "rbe"));
    if (in.Get() == nullptr) {
        return false;
    }
    StreamCloser out(std::fopen(destination.c_str(), "wbe"));
    if (out.Get() == nullptr) {
        return false;
    }
    if (::fseeko(in.Get(), 0, SEEK_END) != 0) {
        return false;
    }
    const off_t size = ::ftello(in.Get());
    if (size < 0 || ::fseeko(in.Get(), 0, SEEK_SET) != 0) {
        return false;
    }
    if (!CopyBytes(in.Get(), out.Get(), static_cast<uint64_t>(size)) || std::fflush(out.Get()) != 0) {
        return false;
    }
    // Set-user and set-group bits are not carried over: a privileged copy of someone's file
    // must not become a privileged program.
    const mode_t permissions = sourceStat.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    if (::fchmod(::fileno(out.Get()), permissions) != 0) {
        return false;
    }
    return out.Close();
}

} // namespace cmn
} // namespace yx
