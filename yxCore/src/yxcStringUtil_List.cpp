/*
 * Passes yxcStringUtil's conversion of a string list into a char buffer straight through to
 * yxcStringUtilImpl, with no work of its own.
 */
#include "yxCore/yxcStringUtil.h"

#include "general/yxcStringUtilImpl.h"

namespace yx {
namespace cmn {

void yxcStringUtil::ConvertStringListToChar(const yxcStringList& list, std::vector<char>& buffer)
{
    yxcStringUtilImpl::ConvertStringListToChar(list, buffer);
}

} // namespace cmn
} // namespace yx
