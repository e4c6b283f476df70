// One block of bytes with an explicit size and ownership mode.
#pragma once

#include <cstdint>

namespace yx {
namespace cmn {

// How SetBinary treats the caller's bytes. Values outside the three behave like REFER.
enum yxeBinOwner : uint32_t {
    yxBINOWNER_REFER = 0, // point at the caller's bytes; the caller keeps them alive and frees them
    yxBINOWNER_OWN = 1,   // take over a buffer allocated with new uint8_t[]; freed with delete[]
    yxBINOWNER_COPY = 2,  // keep a private copy (stored as OWN)
};

class yxcBinaryImpl;

class yxcBinary {
public:
    yxcBinary();
    yxcBinary(yxeBinOwner mode, const uint8_t* bytes, uint32_t size);
    // OWN from another object is taken as COPY: two owners of one buffer would free it twice.
    yxcBinary(yxeBinOwner mode, const yxcBinary& other);
    ~yxcBinary();

    yxcBinary(const yxcBinary&) = delete;
    yxcBinary& operator=(const yxcBinary&) = delete;

    // Lets go of the held bytes and takes the new ones; null when the object ends up empty.
    // Bytes that lie inside the buffer this object owns are copied before that buffer is freed.
    const uint8_t* SetBinary(yxeBinOwner mode, const uint8_t* bytes, uint32_t size);
    // OWN is taken as COPY, as in the matching constructor.
    const uint8_t* SetBinary(yxeBinOwner mode, const yxcBinary& other);
    // Replaces the bytes with a zero-filled owned buffer of that size (not a resize).
    uint8_t* SetSize(uint32_t size);

    const uint8_t* GetBinary() const;
    uint32_t GetSize() const;
    bool IsEmpty() const;
    // Whoever takes the bytes over must free them with delete[].
    void RemoveOwnership();

private:
    yxcBinaryImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
