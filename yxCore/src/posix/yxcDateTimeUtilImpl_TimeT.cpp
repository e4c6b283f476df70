/*
 * Converts between time_t, struct tm and yxsSYSTEMTIME fields, either as UTC or as local time. The
 * tm functions do the work with timegm or mktime one way and yxfGmTime or yxfLocalTime the other
 * way. The system-time functions only map fields to and from a tm record and then call them, so
 * the choice of kind is made in one place.
 */
#include "general/yxcDateTimeUtilImpl.h"

namespace yx {
namespace cmn {

// A kind other than local or UTC can only come from a cast; it fails rather than reporting a
// conversion that did not happen.

bool yxcDateTimeUtilImpl::StandardTMToTimeT(struct tm& record, time_t& seconds, yxeDateTimeKind kind)
{
    time_t result;
    if (kind == yxDATETIME_UTC) {
        // timegm and mktime also normalise record in place, so out-of-range fields come back
        // rolled over.
        result = ::timegm(&record);
    } else if (kind == yxDATETIME_LOCAL) {
        result = ::mktime(&record);
    } else {
        return false;
    }
    // -1 is the system's error value; it is taken as failure, and seconds is left untouched.
    if (result == static_cast<time_t>(-1)) {
        return false;
    }
    seconds = result;
    return true;
}

bool yxcDateTimeUtilImpl::TimeTToStandardTM(time_t seconds, struct tm& record, yxeDateTimeKind kind)
{
    if (kind == yxDATETIME_UTC) {
        return yxfGmTime(&record, &seconds);
    }
    if (kind == yxDATETIME_LOCAL) {
        return yxfLocalTime(&record, &seconds);
    }
    return false;
}

bool yxcDateTimeUtilImpl::SystemTimeToTimeT(yxsSYSTEMTIME& fields, time_t& seconds, yxeDateTimeKind kind)
{
    // seconds is zeroed first, so any failure below leaves it at 0.
    seconds = 0;
    struct tm record {};
    record.tm_sec = fields.wSecond;
    record.tm_min = fields.wMinute;
    record.tm_hour = fields.wHour;
    record.tm_mday = fields.wDay;
    // tm counts months from 0 and years from 1900: wMonth 1 becomes tm_mon 0, and tm_year is the
    // year less 1900.
    record.tm_mon = fields.wMonth - 1;
    record.tm_year = fields.wYear - 1900;
    // -1 lets mktime decide whether daylight saving applies.
    record.tm_isdst = -1;
    return StandardTMToTimeT(record, seconds, kind);
}

bool yxcDateTimeUtilImpl::TimeTToSystemTime(time_t seconds, yxsSYSTEMTIME& fields, yxeDateTimeKind kind)
{
    struct tm record {};
    if (!TimeTToStandardTM(seconds, record, kind)) {
        return false;
    }
    // On failure fields keeps its old values; only the date and time down to seconds are written
    // here.
    fields.wYear = static_cast<uint16_t>(record.tm_year + 1900);
    fields.wMonth = static_cast<uint16_t>(record.tm_mon + 1);
    fields.wDay = static_cast<uint16_t>(record.tm_mday);
    fields.wHour = static_cast<uint16_t>(record.tm_hour);
    fields.wMinute = static_cast<uint16_t>(record.tm_min);
    fields.wSecond = static_cast<uint16_t>(record.tm_sec);
    return true;
}

} // namespace cmn
} // namespace yx
