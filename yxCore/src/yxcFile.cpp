/*
 * An object-oriented file handle whose calls all forward to a POSIX implementation object that it
 * owns. The constructor allocates the impl, opening at once when given a path and options, and the
 * destructor frees it. Reading, writing, seeking, locking and flushing all act on the state that
 * impl keeps.
 */
#include "yxCore/yxcFile.h"

#include "posix/yxcFileImpl.h"

namespace yx {
namespace cmn {

yxcFile::yxcFile() : m_pImpl(new yxcFileImpl()) {}

// Path and options go straight to the impl's constructor, so opening starts during construction.
yxcFile::yxcFile(const yxString& path, uint32_t options) : m_pImpl(new yxcFileImpl(path, options)) {}

yxcFile::~yxcFile()
{
    // Frees the impl this object allocated; whatever the impl does on destruction happens here.
    yxfSafeDelete(m_pImpl);
}

bool yxcFile::Open(const yxString& path, uint32_t options)
{
    return m_pImpl->Open(path, options);
}

void yxcFile::Close()
{
    m_pImpl->Close();
}

uint32_t yxcFile::Read(void* buffer, uint32_t count)
{
    return m_pImpl->Read(buffer, count);
}

uint32_t yxcFile::Write(const void* buffer, uint32_t count)
{
    return m_pImpl->Write(buffer, count);
}

uint64_t yxcFile::GetSize()
{
    return m_pImpl->GetSize();
}

int64_t yxcFile::Seek(int64_t offset, yxeMoveValue origin)
{
    return m_pImpl->Seek(offset, origin);
}

int64_t yxcFile::SeekToBegin()
{
    return m_pImpl->SeekToBegin();
}

int64_t yxcFile::SeekToEnd()
{
    return m_pImpl->SeekToEnd();
}

int64_t yxcFile::GetPosition()
{
    return m_pImpl->GetPosition();
}

bool yxcFile::Lock(uint64_t offset, uint64_t length)
{
    return m_pImpl->Lock(offset, length);
}

bool yxcFile::Unlock(uint64_t offset, uint64_t length)
{
    return m_pImpl->Unlock(offset, length);
}

// The handle comes back as a 32-bit integer from the impl.
int32_t yxcFile::GetHandle() const
{
    return m_pImpl->GetHandle();
}

yxString yxcFile::GetName() const
{
    return m_pImpl->GetName();
}

int32_t yxcFile::Flush()
{
    return m_pImpl->Flush();
}

} // namespace cmn
} // namespace yx
