/*
 * Wraps one POSIX file descriptor with open, read, write, seek, record locking and sync. Open
 * turns the option word into open(2) flags, can refuse anything that is not a regular file, and
 * then records the descriptor and the path. Every other method works on that descriptor and does
 * nothing, or returns 0, while it is -1. Close runs before each new Open and in the destructor, so
 * one object never holds two descriptors.
 */
#include "posix/yxcFileImpl.h"

#include "general/yxfPathGuard.h"
#include "yxCore/yxcDirUtil.h"
#include "yxCore/yxcPathUtil.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yx {
namespace cmn {

// Seek and the lock range pass 64-bit offsets as off_t; a narrower off_t would cut them short.
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

namespace {

// Rights for a newly created file, further narrowed by the process umask.
constexpr uint16_t kCreateMode = 0644;

// Turns the option word into open(2) flags; false for the access value 3, which names no mode.
bool ToOpenFlags(uint32_t options, int32_t& flags)
{
    switch (options & yxFILE_ACCESS_MASK) {
    case yxFILE_ACCESS_READ:
        flags = O_RDONLY;
        break;
    case yxFILE_ACCESS_WRITE:
        flags = O_WRONLY;
        break;
    case yxFILE_ACCESS_READWRITE:
        flags = O_RDWR;
        break;
    default:
        return false;
    }
    // Either create bit asks for O_CREAT; there is no O_EXCL, so an existing file is opened as it
    // is.
    if ((options & (yxFILE_CREATE | yxFILE_CREATE_ALT)) != 0) {
        flags |= O_CREAT;
    }
    if ((options & yxFILE_TRUNCATE) != 0) {
        flags |= O_TRUNC;
    }
    if ((options & yxFILE_REGULAR_ONLY) != 0) {
        // O_NONBLOCK stops the open of a FIFO from waiting for its other end, and O_NOCTTY stops a
        // terminal from becoming the controlling one, before Open checks the file type.
        flags |= O_NONBLOCK | O_NOCTTY;
    }
    // The helper runs other programs; none of them may inherit our files.
    flags |= O_CLOEXEC;
    return true;
}

} // namespace

yxcFileImpl::yxcFileImpl() : m_nHandle(-1), m_strName(), m_nOpenFlags(0), m_nCreateMode(kCreateMode) {}

yxcFileImpl::yxcFileImpl(const yxString& path, uint32_t options)
    : m_nHandle(-1), m_strName(path), m_nOpenFlags(static_cast<int32_t>(options)), m_nCreateMode(kCreateMode)
{
    // The constructor reports no failure; callers check IsOpen.
    Open(path, options);
}

yxcFileImpl::~yxcFileImpl()
{
    Close();
}

bool yxcFileImpl::IsOpen() const
{
    return m_nHandle != -1;
}

bool yxcFileImpl::Open(const yxString& path, uint32_t options)
{
    // An empty path returns before Close, so a file that is already open stays open.
    if (path.empty()) {
        return false;
    }
    Close();
    if (!_yxfIsSystemText(path)) {
        errno = EINVAL;
        return false;
    }
    // Only write-only opening checks that the folder exists; read-write leaves that to open(2).
    if ((options & yxFILE_ACCESS_MASK) == yxFILE_ACCESS_WRITE) {
        const yxString folder = yxcPathUtil::GetDirectoryName(path);
        if (!folder.empty() && !yxcDirUtil::IsExists(folder)) {
            errno = ENOENT;
            return false;
        }
    }
    int32_t flags = 0;
    if (!ToOpenFlags(options, flags)) {
        errno = EINVAL;
        return false;
    }
    m_nOpenFlags = flags;
    m_nCreateMode = kCreateMode;
    const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(m_nCreateMode));
    if (fd == -1) {
        return false;
    }
    struct stat st {};
    if ((options & yxFILE_REGULAR_ONLY) != 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        // st_mode is still 0 when fstat failed, so fstat's errno is kept; otherwise a folder gives
        // EISDIR and any other type gives EINVAL. The code is saved before close, whose own error
        // cannot then replace it.
        const int error = st.st_mode == 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        static_cast<void>(::close(fd));
        errno = error;
        return false;
    }
    m_nHandle = fd;
    m_strName = path;
    return true;
}

void yxcFileImpl::Close()
{
    if (!IsOpen()) {
        return;
    }
    // close(2) releases the descriptor even when it reports an error, and Close has no way to
    // tell the caller; a writer that must know its data is on disk calls Flush first.
    static_cast<void>(::close(m_nHandle));
    m_nHandle = -1;
    m_strName.clear();
}

uint32_t yxcFileImpl::Read(void* buffer, uint32_t count)
{
    if (buffer == nullptr || count == 0 || !IsOpen()) {
        return 0;
    }
    const ssize_t got = ::read(m_nHandle, buffer, count);
    // A single read(2) call may return fewer bytes than asked, and an error gives 0, the same as
    // end of file.
    return got < 0 ? 0 : static_cast<uint32_t>(got);
}

uint32_t yxcFileImpl::Write(const void* buffer, uint32_t count)
{
    if (buffer == nullptr || count == 0 || !IsOpen()) {
        return 0;
    }
    const ssize_t put = ::write(m_nHandle, buffer, count);
    // A short write returns the count actually written, so the caller loops for the rest.
    return put < 0 ? 0 : static_cast<uint32_t>(put);
}

uint64_t yxcFileImpl::GetSize()
{
    if (!IsOpen() || m_strName.empty()) {
        return 0;
    }
    struct stat st {};
    // The size is measured by path rather than through the descriptor, so it is that of whatever
    // file the name leads to now.
    if (::stat(m_strName.c_str(), &st) != 0 || st.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

int64_t yxcFileImpl::Seek(int64_t offset, yxeMoveValue origin)
{
    if (!IsOpen()) {
        return 0;
    }
    // Returns lseek's new offset, or -1 with errno on failure, and 0 when no file is open; origin
    // is passed straight through as the whence value.
    return ::lseek(m_nHandle, static_cast<off_t>(offset), static_cast<int>(origin));
}

int64_t yxcFileImpl::SeekToBegin()
{
    return Seek(0, yxMOVE_BEGIN);
}

int64_t yxcFileImpl::SeekToEnd()
{
    return Seek(0, yxMOVE_END);
}

int64_t yxcFileImpl::GetPosition()
{
    if (!IsOpen()) {
        return 0;
    }
    return ::lseek(m_nHandle, 0, SEEK_CUR);
}

bool yxcFileImpl::SetRecordLock(short type, uint64_t offset, uint64_t length)
{
    if (!IsOpen()) {
        return false;
    }
    // off_t is signed: a range beyond its reach would turn negative.
    if (offset > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX)) {
        errno = EINVAL;
        return false;
    }
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    request.l_len = static_cast<off_t>(length);
    // F_SETLK does not wait: a conflicting lock held by another process makes it fail at once. A
    // length of 0 covers everything from offset to the end of the file, however far it grows.
    return ::fcntl(m_nHandle, F_SETLK, &request) == 0;
}

bool yxcFileImpl::Lock(uint64_t offset, uint64_t length)
{
    // A write lock is exclusive, so no other process can lock any part of the range.
    return SetRecordLock(F_WRLCK, offset, length);
}

bool yxcFileImpl::Unlock(uint64_t offset, uint64_t length)
{
    return SetRecordLock(F_UNLCK, offset, length);
}

int32_t yxcFileImpl::GetHandle() const
{
    return m_nHandle;
}

yxString yxcFileImpl::GetName() const
{
    return m_strName;
}

int32_t yxcFileImpl::Flush()
{
    if (!IsOpen()) {
        errno = EBADF;
        return -1;
    }
    // Returns 0 once the data and metadata have reached the device, and -1 with errno otherwise.
    return ::fsync(m_nHandle);
}

} // namespace cmn
} // namespace yx
