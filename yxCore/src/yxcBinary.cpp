/*
 * yxcBinary forwards every call to a yxcBinaryImpl that each constructor allocates and the
 * destructor releases with yxfSafeDelete. The yxeBinOwner mode given to a constructor or SetBinary
 * is passed on unchanged, so how bytes are held is decided in the impl alone.
 */
#include "yxCore/yxcBinary.h"

#include "general/yxcBinaryImpl.h"
#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

yxcBinary::yxcBinary() : m_pImpl(new yxcBinaryImpl()) {}

yxcBinary::yxcBinary(yxeBinOwner mode, const uint8_t* bytes, uint32_t size)
    : m_pImpl(new yxcBinaryImpl(mode, bytes, size))
{
}

// Built from the other object's impl, not from its public accessors, with the given mode applied.
yxcBinary::yxcBinary(yxeBinOwner mode, const yxcBinary& other)
    : m_pImpl(new yxcBinaryImpl(mode, *other.m_pImpl))
{
}

yxcBinary::~yxcBinary()
{
    yxfSafeDelete(m_pImpl);
}

const uint8_t* yxcBinary::SetBinary(yxeBinOwner mode, const uint8_t* bytes, uint32_t size)
{
    return m_pImpl->SetBinary(mode, bytes, size);
}

// Hands the other object's impl to this impl's SetBinary, keeping the mode.
const uint8_t* yxcBinary::SetBinary(yxeBinOwner mode, const yxcBinary& other)
{
    return m_pImpl->SetBinary(mode, *other.m_pImpl);
}

uint8_t* yxcBinary::SetSize(uint32_t size)
{
    return m_pImpl->SetSize(size);
}

const uint8_t* yxcBinary::GetBinary() const
{
    return m_pImpl->GetBinary();
}

uint32_t yxcBinary::GetSize() const
{
    return m_pImpl->GetSize();
}

bool yxcBinary::IsEmpty() const
{
    return m_pImpl->IsEmpty();
}

void yxcBinary::RemoveOwnership()
{
    m_pImpl->RemoveOwnership();
}

} // namespace cmn
} // namespace yx
