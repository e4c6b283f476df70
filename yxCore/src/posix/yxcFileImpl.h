// POSIX descriptor behind yxcFile.
#pragma once

#include "yxCore/yxcFile.h"

#include <cstdint>

namespace yx {
namespace cmn {

class yxcFileImpl {
public:
    yxcFileImpl();
    yxcFileImpl(const yxString& path, uint32_t options);
    virtual ~yxcFileImpl();

    // Copying is deleted, so no second object can hold the same descriptor number in m_nHandle.
    yxcFileImpl(const yxcFileImpl&) = delete;
    yxcFileImpl& operator=(const yxcFileImpl&) = delete;

    bool Open(const yxString& path, uint32_t options);
    void Close();
    uint32_t Read(void* buffer, uint32_t count);
    uint32_t Write(const void* buffer, uint32_t count);
    uint64_t GetSize();
    int64_t Seek(int64_t offset, yxeMoveValue origin);
    int64_t SeekToBegin();
    int64_t SeekToEnd();
    int64_t GetPosition();
    bool Lock(uint64_t offset, uint64_t length);
    bool Unlock(uint64_t offset, uint64_t length);
    int32_t GetHandle() const;
    yxString GetName() const;
    int32_t Flush();

private:
    bool IsOpen() const;
    bool SetRecordLock(short type, uint64_t offset, uint64_t length);

    // The descriptor that GetHandle reports, kept as a signed 32-bit value.
    int32_t m_nHandle;
    yxString m_strName;
    int32_t m_nOpenFlags;
    uint16_t m_nCreateMode;
};

} // namespace cmn
} // namespace yx
