// A point in time: the calendar fields of a moment in local time or UTC, with a status.
#pragma once

#include <cstdint>
#include <ctime>

#include "yxCore/yxcDateTimeSpan.h"
#include "yxCore/yxcDateTimeUtil.h"
#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

class yxcDateTimeImpl;

enum yxeDateTimeStatus {
    yxDATETIME_VALID = 0,
    yxDATETIME_INVALID = 1,
};

// A 64-bit count of 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, low half first.
struct yxsFILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// The value keeps a date value (see yxcDateTimeUtil) whose fields are the moment in the value's
// own clock, its kind. Valid dates run from 25569.0 (1970-01-01) to 402134.0 (3001-01-01).
// Comparisons are by instant, so a local and a UTC value of the same moment are equal; spans
// move the stored fields, so adding 1.0 keeps the clock time across daylight-saving changes.
class yxcDateTime {
public:
    // Invalid, date 0. The kind defaults to local time, which is what every caller uses.
    explicit yxcDateTime(yxeDateTimeKind kind = yxDATETIME_LOCAL);
    // Seconds since 1970-01-01 00:00:00 UTC, as fields in the kind's clock; invalid (date 0)
    // when they cannot be converted or fall before 1970 or after 3000 in that clock.
    yxcDateTime(const time_t& seconds, yxeDateTimeKind kind);
    // Valid with that date, not range-checked.
    yxcDateTime(double date, yxeDateTimeKind kind);
    yxcDateTime(const yxcDateTime& other);
    // Invalid with date 0 when the fields are not a date of the years 1970 to 3000.
    yxcDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second,
                yxeDateTimeKind kind);
    yxcDateTime(const yxsFILETIME& fileTime, yxeDateTimeKind kind);
    virtual ~yxcDateTime();

    // The current moment, local kind.
    static yxcDateTime GetCurrentTime();
    // As yxcDateTimeUtil::StringToDateTime.
    static bool StringToDateTime(const yxString& text, yxcDateTime& value);
    // Not available on this system: always false, the value untouched.
    static bool GetBootTime(yxcDateTime& value);

    // Fields in the value's own clock. An invalid value, a date out of range or a failed
    // conversion gives 0 (-1 for the day of the year). Day of the week 1-7 from Sunday; day of
    // the year 0-365 from January 1.
    int32_t GetYear() const;
    int32_t GetMonth() const;
    int32_t GetDay() const;
    int32_t GetHour() const;
    int32_t GetMinute() const;
    int32_t GetSecond() const;
    int32_t GetDayOfWeek() const;
    int32_t GetDayOfYear() const;
    // The same instant's fields in UTC.
    int32_t GetYear_UTC() const;
    int32_t GetMonth_UTC() const;
    int32_t GetDay_UTC() const;
    int32_t GetHour_UTC() const;
    int32_t GetMinute_UTC() const;
    int32_t GetSecond_UTC() const;
    int32_t GetDayOfWeek_UTC() const;
    int32_t GetDayOfYear_UTC() const;

    // Takes date, status and kind.
    yxcDateTime& operator=(const yxcDateTime& other);
    // Becomes local kind with the seconds' local fields; when those fall outside the years
    // 1970-3000 the value is invalid and keeps its date, when the seconds cannot be converted at
    // all it is invalid with date 0.
    yxcDateTime& operator=(const time_t& seconds);
    // Valid with that date, kind kept, not range-checked.
    yxcDateTime& operator=(double date);

    // By instant, then milliseconds; all false (!= too) when either date is out of range.
    bool operator==(const yxcDateTime& other) const;
    bool operator!=(const yxcDateTime& other) const;
    bool operator<(const yxcDateTime& other) const;
    bool operator>(const yxcDateTime& other) const;
    bool operator<=(const yxcDateTime& other) const;
    bool operator>=(const yxcDateTime& other) const;

    // Invalid operands give an invalid value of date 0; a result out of range is invalid.
    yxcDateTime operator+(const yxcDateTimeSpan& span) const;
    yxcDateTime operator-(const yxcDateTimeSpan& span) const;
    yxcDateTime& operator+=(const yxcDateTimeSpan& span);
    yxcDateTime& operator-=(const yxcDateTimeSpan& span);
    // The difference of the dates in days, kinds not considered; invalid when either is.
    yxcDateTimeSpan operator-(const yxcDateTime& other) const;

    // Status valid when the fields make a date, else invalid with the date kept; kind kept.
    void SetDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                     uint32_t second);
    void SetStatus(yxeDateTimeStatus status);
    yxeDateTimeStatus GetStatus() const;
    void SetKind(yxeDateTimeKind kind);
    yxeDateTimeKind GetKind() const;
    void SetDate(double date);
    double GetDate() const;
    uint16_t GetMilSeconds() const;

    // strftime with only "%Y", "%m", "%d", "%H", "%M", "%S", "%A", "%B" and "%#c" (the last as
    // "%A, %B %d, %Y, %H:%M:%S"); any other "%" sequence, a non-empty text without "%", an
    // invalid value or a text over 127 bytes gives an empty string. Format prints local time,
    // Format_UTC prints UTC, whatever the value's kind.
    yxString Format(const char* format) const;
    yxString Format_UTC(const char* format) const;

    // A date out of range makes the value invalid; it never makes one valid.
    void CheckRange();

    bool IsUTCTime() const;
    bool IsLocalTime() const;

private:
    yxcDateTimeImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
