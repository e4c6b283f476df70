/*
 * Reads a whole file into a yxcBinary and writes a yxcBinary out as a file; writing first has
 * MakeFolderOf make sure the containing folder exists.
 */
#include "general/yxcFileUtilImpl.h"

#include "yxCore/yxcBinary.h"
#include "yxCore/yxcFile.h"

#include <cstdint>

namespace yx {
namespace cmn {

bool yxcFileUtilImpl::GetBinary(const yxString& path, yxcBinary& buffer)
{
    yxcFile file(path, yxFILE_OPEN_READ_EXISTING);
    const uint64_t size = file.GetSize();
    // An empty file counts as failure, and a file larger than UINT32_MAX bytes is refused because
    // the buffer is sized with a 32-bit count.
    if (size == 0 || size > UINT32_MAX) {
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(size);
    uint8_t* bytes = buffer.SetSize(count);
    // A short read gives false, but the buffer keeps the size it was just given.
    return bytes != nullptr && file.Read(bytes, count) == count;
}

bool yxcFileUtilImpl::SetBinary(const yxString& path, const yxcBinary& buffer)
{
    if (!MakeFolderOf(path)) {
        return false;
    }
    yxcFile file;
    if (!file.Open(path, yxFILE_OPEN_REPLACE)) {
        return false;
    }
    const uint32_t size = buffer.GetSize();
    // A short write gives false.
    return file.Write(buffer.GetBinary(), size) == size;
}

} // namespace cmn
} // namespace yx
