/*
 * Parses fixed-width date and time text into a yxcDateTime by reading six decimal fields at fixed
 * offsets and passing them to SetDateTime in one call.
 */
#include "general/yxcDateTimeUtilImpl.h"

#include "yxCore/yxcDateTime.h"
#include "yxCore/yxcStringUtil.h"

namespace yx {
namespace cmn {

bool yxcDateTimeUtilImpl::StringToDateTime(const yxString& text, yxcDateTime& value)
{
    // "YYYY-MM-DD hh:mm:ss"; the separators are not examined.
    if (text.size() != 19) {
        return false;
    }
    auto field = [&text](size_t offset, size_t length) {
        return yxcStringUtil::ToyxUInt32(text.substr(offset, length), yxNUMBASE_DEC);
    };
    // Each field goes through ToyxUInt32, which gives 0 for a field that is not a number, so such
    // a field reaches SetDateTime as 0 and this still returns true.
    value.SetDateTime(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2));
    return true;
}

} // namespace cmn
} // namespace yx
