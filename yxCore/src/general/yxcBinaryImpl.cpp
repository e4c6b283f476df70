#include "general/yxcBinaryImpl.h"

#include <cstring>
#include <functional>

namespace yx {
namespace cmn {

yxcBinaryImpl::yxcBinaryImpl() : m_eMode(yxBINOWNER_OWN), m_pData(nullptr), m_nSize(0) {}

yxcBinaryImpl::yxcBinaryImpl(yxeBinOwner mode, const uint8_t* bytes, uint32_t size) : yxcBinaryImpl()
{
    SetBinary(mode, bytes, size);
}

yxcBinaryImpl::yxcBinaryImpl(yxeBinOwner mode, const yxcBinaryImpl& other) : yxcBinaryImpl()
{
    SetBinary(mode, other);
}

yxcBinaryImpl::~yxcBinaryImpl()
{
    LetGo();
}

const uint8_t* yxcBinaryImpl::SetBinary(yxeBinOwner mode, const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size == 0) {
        LetGo();
        return nullptr;
    }
    if (mode == yxBINOWNER_COPY || OverlapsOwned(bytes, size)) {
        // Copy before letting go: the source may be the very buffer about to be freed.
        uint8_t* copy = new uint8_t[size];
        std::memcpy(copy, bytes, size);
        LetGo();
        m_eMode = yxBINOWNER_OWN;
        m_pData = copy;
        m_nSize = size;
        return copy;
    }
    LetGo();
    m_eMode = mode;
    m_pData = bytes;
    m_nSize = size;
    return bytes;
}

const uint8_t* yxcBinaryImpl::SetBinary(yxeBinOwner mode, const yxcBinaryImpl& other)
{
    // The other object keeps its bytes, so this one may only copy them, never own them too.
    const yxeBinOwner effective = (mode == yxBINOWNER_OWN) ? yxBINOWNER_COPY : mode;
    return SetBinary(effective, other.m_pData, other.m_nSize);
}

uint8_t* yxcBinaryImpl::SetSize(uint32_t size)
{
    LetGo();
    if (size == 0) {
        return nullptr;
    }
    uint8_t* buffer = new uint8_t[size]();
    m_pData = buffer;
    m_nSize = size;
    return buffer;
}

const uint8_t* yxcBinaryImpl::GetBinary() const
{
    return m_pData;
}

uint32_t yxcBinaryImpl::GetSize() const
{
    return m_nSize;
}

bool yxcBinaryImpl::IsEmpty() const
{
    return m_pData == nullptr || m_nSize == 0;
}

void yxcBinaryImpl::RemoveOwnership()
{
    m_eMode = yxBINOWNER_REFER;
}

void yxcBinaryImpl::LetGo()
{
    if (m_eMode == yxBINOWNER_OWN) {
        delete[] m_pData;
    }
    m_eMode = yxBINOWNER_OWN;
    m_pData = nullptr;
    m_nSize = 0;
}

bool yxcBinaryImpl::OverlapsOwned(const uint8_t* bytes, uint32_t size) const
{
    if (m_eMode != yxBINOWNER_OWN || m_pData == nullptr) {
        return false;
    }
    // std::less gives a total order even for pointers into unrelated buffers.
    const std::less<const uint8_t*> before;
    return before(bytes, m_pData + m_nSize) && before(m_pData, bytes + size);
}

} // namespace cmn
} // namespace yx
