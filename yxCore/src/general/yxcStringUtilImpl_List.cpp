#include "general/yxcStringUtilImpl.h"

#include "yxCore/yxcStringList.h"

namespace yx {
namespace cmn {

// Produces the NUL-separated, double-NUL-closed block that C interfaces taking a string array expect.
void yxcStringUtilImpl::ConvertStringListToChar(const yxcStringList& list, std::vector<char>& buffer)
{
    const int32_t count = list.GetCount();
    if (count == 0) {
        buffer.push_back('\0');
    }
    for (int32_t i = 0; i < count; ++i) {
        const yxString name = list.GetName(i);
        buffer.insert(buffer.end(), name.begin(), name.end());
        buffer.push_back('\0');
    }
    buffer.push_back('\0');
}

} // namespace cmn
} // namespace yx
