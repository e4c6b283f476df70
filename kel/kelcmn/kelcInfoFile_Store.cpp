// Writing the information file back. The new ciphertext goes to a temporary file beside the
// old one and is renamed over it only once it is complete and on disk: a crash or a full disk
// mid-way leaves the previous file whole, so integrity checks keep working.
#include "kelcInfoFile.h"

#include "kelDefine.h"
#include "kelcCrypto.h"
#include "plat/yxFdIo.h"
#include "yxCore/yxcPathUtil.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using yx::cmn::yxcMarkup;
using yx::cmn::yxcPathUtil;
using yx::cmn::yxString;

namespace kel {
namespace cmn {

namespace {

// The ciphertext length of n bytes is computed in 32 bits: keep n clear of overflow.
constexpr size_t kMaxPlainLength = UINT32_MAX - 32;

// Gives the new file the old one's permissions and owner, so that replacing it changes
// nothing but the content.
bool CopyAttributes(int fd, const struct stat& old)
{
    if (fchmod(fd, old.st_mode & 07777) != 0) {
        return false;
    }
    struct stat now;
    if (fstat(fd, &now) != 0) {
        return false;
    }
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) {
        return true;
    }
    return fchown(fd, old.st_uid, old.st_gid) == 0;
}

bool SyncDirectory(const yxString& directory)
{
    yx::plat::yxcFd fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return false;
    }
    const bool synced = fsync(fd.Get()) == 0;
    return fd.Close() && synced;
}

// Replaces the regular file at path (after following links, so a link stays a link) by data.
// With mayCreate, a path that does not exist yet is created, readable by all, writable by
// its owner only: the helper trusts no information file that others can write.
bool ReplaceFile(const yxString& path, const uint8_t* data, size_t length, bool mayCreate)
{
    yxString target;
    struct stat old;
    if (yxcPathUtil::GetAbsolutePathName(path, target)) {
        if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
            return false;
        }
    } else {
        struct stat existing;
        if (!mayCreate || path.empty() || lstat(path.c_str(), &existing) == 0 || errno != ENOENT) {
            return false;
        }
        yxString directory = yxcPathUtil::GetDirectoryName(path);
        if (!yxcPathUtil::GetAbsolutePathName(directory.empty() ? yxString(".") : directory, directory)) {
            return false;
        }
        target = yxcPathUtil::AppendPath(directory, yxcPathUtil::GetFileName(path, true));
        old = {};
        old.st_mode = S_IFREG | 0644;
        old.st_uid = geteuid();
        old.st_gid = getegid();
    }
    const yxString directory = yxcPathUtil::GetDirectoryName(target);
    const yxString pattern = directory + "." + yxcPathUtil::GetFileName(target, true) + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');

    yx::plat::yxcFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.IsOpen()) {
        return false;
    }
    bool done = CopyAttributes(fd.Get(), old) && yx::plat::yxfWriteAll(fd.Get(), data, length) &&
                fsync(fd.Get()) == 0;
    if (!fd.Close()) {
        done = false;
    }
    if (done && rename(temporary.data(), target.c_str()) != 0) {
        done = false;
    }
    if (!done) {
        // The old file is untouched; a leftover temporary is all a failed unlink can cost.
        (void)unlink(temporary.data());
        return false;
    }
    // The rename itself must reach the disk before the new content counts as stored.
    return SyncDirectory(directory);
}

bool StoreMarkup(kelcCrypto* crypto, yxcMarkup& markup, const yxString& infoPath, bool mayCreate)
{
    if (crypto == nullptr) {
        return false;
    }
    yxString text;
    if (!markup.XmlGetString(text) || text.size() > kMaxPlainLength) {
        return false;
    }
    const uint32_t capacity = crypto->GetEncryptCalcDataLen(static_cast<uint32_t>(text.size()));
    std::vector<uint8_t> cipher(capacity, 0);
    uint32_t length = capacity;
    if (!crypto->EncryptString(text, cipher.data(), length) || length == 0 || length > capacity) {
        return false;
    }
    // A file every reader would refuse is not written at all; EFBIG tells the caller why.
    if (length > kelINFO_FILE_MAX) {
        errno = EFBIG;
        return false;
    }
    return ReplaceFile(infoPath, cipher.data(), length, mayCreate);
}

} // namespace

bool kelcInfoFile::Store(kelsINFO_DOCUMENT& doc) const
{
    return StoreMarkup(m_pCrypto, doc.markup, doc.infoPath, false);
}

bool kelcInfoFile::Create(yxcMarkup& markup, const yxString& infoPath) const
{
    return StoreMarkup(m_pCrypto, markup, infoPath, true);
}

} // namespace cmn
} // namespace kel
