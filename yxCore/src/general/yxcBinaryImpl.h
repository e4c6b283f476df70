// Bytes, size and ownership mode behind yxcBinary.
#pragma once

#include "yxCore/yxcBinary.h"

#include <cstdint>

namespace yx {
namespace cmn {

class yxcBinaryImpl {
public:
    yxcBinaryImpl();
    yxcBinaryImpl(yxeBinOwner mode, const uint8_t* bytes, uint32_t size);
    yxcBinaryImpl(yxeBinOwner mode, const yxcBinaryImpl& other);
    ~yxcBinaryImpl();

    yxcBinaryImpl(const yxcBinaryImpl&) = delete;
    yxcBinaryImpl& operator=(const yxcBinaryImpl&) = delete;

    const uint8_t* SetBinary(yxeBinOwner mode, const uint8_t* bytes, uint32_t size);
    const uint8_t* SetBinary(yxeBinOwner mode, const yxcBinaryImpl& other);
    uint8_t* SetSize(uint32_t size);

    const uint8_t* GetBinary() const;
    uint32_t GetSize() const;
    bool IsEmpty() const;
    void RemoveOwnership();

private:
    // Frees the bytes when owned and returns to the empty state.
    void LetGo();
    // Whether [bytes, bytes + size) touches the buffer this object owns.
    bool OverlapsOwned(const uint8_t* bytes, uint32_t size) const;

    yxeBinOwner m_eMode;
    const uint8_t* m_pData;
    uint32_t m_nSize;
};

} // namespace cmn
} // namespace yx
