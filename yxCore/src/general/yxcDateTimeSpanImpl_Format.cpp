#include "general/yxcDateTimeSpanImpl.h"

#include "general/yxfDateTimeFormat.h"

namespace yx {
namespace cmn {

// A span is a length, not a date: only the day, hour, minute and second specifiers have a
// meaning for it, filled from the parts of its magnitude.
yxString yxcDateTimeSpanImpl::Format(const char* format) const
{
    if (m_status != yxSPAN_VALID || !_yxfCheckDateTimeFormat(format)) {
        return yxString();
    }
    if (!(m_span >= -MAX_SPAN && m_span <= MAX_SPAN)) {
        return yxString();
    }
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p == '%') {
            ++p; // the check guarantees a specifier follows
            if (*p != 'd' && *p != 'H' && *p != 'M' && *p != 'S') {
                return yxString();
            }
        }
    }

    int64_t days, seconds;
    GetParts(days, seconds);
    const bool negative = days < 0 || seconds < 0;
    if (negative) {
        days = -days;
        seconds = -seconds;
    }
    struct tm record {};
    record.tm_mday = static_cast<int>(days);
    record.tm_hour = static_cast<int>(seconds / 3600);
    record.tm_min = static_cast<int>((seconds / 60) % 60);
    record.tm_sec = static_cast<int>(seconds % 60);
    const yxString text = _yxfFormatTM(format, record);
    if (text.empty() || !negative) {
        return text;
    }
    return "-" + text;
}

} // namespace cmn
} // namespace yx
