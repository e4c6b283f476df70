#include "general/yxcDateTimeImpl.h"

#include "general/yxfDateTimeFormat.h"
#include "yxCore/yxcStringUtil.h"

namespace yx {
namespace cmn {

bool yxcDateTimeImpl::CheckFormat(const char* format) const
{
    return _yxfCheckDateTimeFormat(format);
}

yxString yxcDateTimeImpl::Format(const char* format, bool utc) const
{
    if (!CheckFormat(format) || m_status != yxDATETIME_VALID) {
        return yxString();
    }
    // Format prints local time and Format_UTC prints UTC, whatever the value's own clock.
    time_t seconds = 0;
    struct tm record {};
    if (!ToInstant(seconds) || !(utc ? yxfGmTime(&record, &seconds) : yxfLocalTime(&record, &seconds))) {
        return yxString();
    }
    const yxString expanded = yxcStringUtil::Replace(format, "%#c", "%A, %B %d, %Y, %H:%M:%S", true);
    return _yxfFormatTM(expanded, record);
}

} // namespace cmn
} // namespace yx
