/*
 * Converts between calendar fields and day values, where 1970-01-01 is day 25569 and the fraction
 * is the time of day. Fields travel in a current form with a full year and 1-based month and
 * weekday. ConvertToStandardTM and ConvertToCurrentTM move the year, month and weekday to and from
 * the C library's offsets around the clock conversions.
 */
#include "general/yxcDateTimeUtilImpl.h"

namespace yx {
namespace cmn {

const int32_t yxcDateTimeUtilImpl::ms_arMonthDays[13] = {0,   31,  59,  90,  120, 151, 181,
                                                         212, 243, 273, 304, 334, 365};

namespace {

inline bool IsLeapYear(uint32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr double kHalfSecond = 1.0 / 172800.0;
// Day value of 1970-01-01.
constexpr int64_t kUnixEpochDay = 25569;

} // namespace

bool yxcDateTimeUtilImpl::DateFromCurTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                                          uint32_t minute, uint32_t second, double& date)
{
    // Rejected before ms_arMonthDays is indexed, so both month - 1 and month fall inside the
    // table.
    if (year < 1970 || year > 3000 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    const bool leap = IsLeapYear(year);
    uint32_t monthLength = static_cast<uint32_t>(ms_arMonthDays[month] - ms_arMonthDays[month - 1]);
    if (leap && month == 2) {
        ++monthLength;
    }
    if (day > monthLength || hour > 23 || minute > 59 || second > 59) {
        return false;
    }

    // The quotients count leap days in every year up to and including this one, which is one too
    // many before March of a leap year, hence the decrement. Example: 1970-01-01 gives 719050 +
    // 492 - 19 + 4 + 0 + 1 = 719528, and 719528 - 693959 = 25569.
    int64_t days = static_cast<int64_t>(year) * 365 + year / 4 - year / 100 + year / 400 +
                   ms_arMonthDays[month - 1] + day;
    if (leap && month <= 2) {
        --days;
    }
    days -= 693959;
    date = static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

bool yxcDateTimeUtilImpl::CurTimeFromDate(double date, struct tm& record)
{
    // Written so that NaN fails as well.
    if (!(date >= MIN_DATE && date <= MAX_DATE)) {
        return false;
    }
    const double rounded = date + kHalfSecond;
    const int64_t wholeDays = static_cast<int64_t>(rounded);
    int32_t secondOfDay = static_cast<int32_t>((rounded - static_cast<double>(wholeDays)) * 86400.0);
    // Guards against the fraction reaching a whole day through floating-point error.
    if (secondOfDay > 86399) {
        secondOfDay = 86399;
    }

    // Civil date from a day count in 400-year eras that start on March 1, so the leap day
    // falls at the end of the era's year.
    const int64_t sinceEpoch = wholeDays - kUnixEpochDay;
    const int64_t shifted = sinceEpoch + 719468; // days since 0000-03-01
    const int64_t era = shifted / 146097;        // never negative in the accepted range
    const int64_t dayOfEra = shifted - era * 146097;
    // Traced for 1970-01-01: shifted 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfMarchYear
    // 306 and marchMonth 10, so day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfMarchYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t marchMonth = (5 * dayOfMarchYear + 2) / 153; // 0 = March
    const int32_t day = static_cast<int32_t>(dayOfMarchYear - (153 * marchMonth + 2) / 5 + 1);
    const int32_t month = static_cast<int32_t>(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
    // January and February belong to the March-based year that began in the previous calendar
    // year, hence the extra 1.
    const int32_t year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

    int32_t dayOfYear = ms_arMonthDays[month - 1] + day;
    if (month > 2 && IsLeapYear(static_cast<uint32_t>(year))) {
        ++dayOfYear;
    }

    record.tm_year = year;
    record.tm_mon = month;
    record.tm_mday = day;
    record.tm_hour = secondOfDay / 3600;
    record.tm_min = (secondOfDay / 60) % 60;
    record.tm_sec = secondOfDay % 60;
    // Kept 1-based with Sunday as 1, so 1970-01-01 gives (0 + 4) % 7 + 1 = 5.
    record.tm_wday = static_cast<int>((sinceEpoch + 4) % 7) + 1; // 1970-01-01 was a Thursday
    record.tm_yday = dayOfYear;
    // Left to the system when the fields are turned into an instant.
    record.tm_isdst = -1;
    return true;
}

void yxcDateTimeUtilImpl::ConvertToStandardTM(struct tm& record)
{
    // The C library counts years from 1900 and counts months and weekdays from 0.
    record.tm_year -= 1900;
    record.tm_mon -= 1;
    record.tm_wday -= 1;
}

void yxcDateTimeUtilImpl::ConvertToCurrentTM(struct tm& record)
{
    record.tm_year += 1900;
    record.tm_mon += 1;
    record.tm_wday += 1;
}

} // namespace cmn
} // namespace yx
