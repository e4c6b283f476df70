// Conversions between date values, calendar fields, POSIX seconds and system-time records.
#pragma once

#include <cstdint>
#include <ctime>

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

class yxcDateTime;

// The clock that calendar fields belong to. Only these two exist; a value cast from any
// other number (the fixed underlying type makes that well defined) makes every conversion
// fail (false, outputs untouched) rather than pass silently.
enum yxeDateTimeKind : int32_t {
    yxDATETIME_LOCAL = 0, // the process's local time zone
    yxDATETIME_UTC = 1,
};

// Calendar fields. The conversions here neither read nor write wDayOfWeek and wMilliseconds.
struct yxsSYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth; // 1 to 12
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// A date value is a double counting days since 1899-12-30 00:00:00 (proleptic Gregorian), the
// fraction being the time of day. Accepted dates run from 25569.0 (1970-01-01) to 402134.0
// (3001-01-01), both included; calendar fields are accepted for the years 1970 to 3000.
//
// A tm record in the standard form is C's (years since 1900, month 0-11, weekday 0-6 from
// Sunday); in the current form it has the full year, month 1-12 and weekday 1-7 (Sunday = 1).
//
// Nothing here sets the process's locale or time zone; local conversions follow its TZ.
class yxcDateTimeUtil {
public:
    yxcDateTimeUtil() = delete;

    // False, with the output untouched, for fields outside the accepted years or not a date.
    static bool DateFromCurTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                                uint32_t second, double& date);
    // Fields in the current form rounded to the nearest second; tm_isdst becomes -1 and the
    // other fields of the record stay as they were. False, record untouched, outside the range.
    static bool CurTimeFromDate(double date, struct tm& record);

    static void ConvertToStandardTM(struct tm& record);
    static void ConvertToCurrentTM(struct tm& record);

    // UTC fields through timegm, local ones through mktime (which may normalise the record).
    static bool StandardTMToTimeT(struct tm& record, time_t& seconds, yxeDateTimeKind kind);
    static bool TimeTToStandardTM(time_t seconds, struct tm& record, yxeDateTimeKind kind);

    // The output is set to 0 before converting.
    static bool SystemTimeToTimeT(yxsSYSTEMTIME& fields, time_t& seconds, yxeDateTimeKind kind);
    static bool TimeTToSystemTime(time_t seconds, yxsSYSTEMTIME& fields, yxeDateTimeKind kind);

    // Reads "YYYY?MM?DD?hh?mm?ss" (19 bytes, separators not examined) into the value's fields,
    // keeping its kind. True whenever the length is right: the value's status tells whether the
    // fields made a date. A field that is not a decimal number reads as 0.
    static bool StringToDateTime(const yxString& text, yxcDateTime& value);
};

} // namespace cmn
} // namespace yx
