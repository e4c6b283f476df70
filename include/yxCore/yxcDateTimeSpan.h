// A signed length of time in days, with a validity status.
#pragma once

#include <cstdint>

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

class yxcDateTimeSpanImpl;

enum yxeDateTimeSpanStatus {
    yxSPAN_VALID = 0,
    yxSPAN_INVALID = 1,
};

// The valid range is -3615897 to 3615897 days. The parts (days, hours, minutes, seconds) come
// from the value rounded to the nearest second away from zero and truncate toward zero, so a
// negative span has negative parts.
class yxcDateTimeSpan {
public:
    // Invalid, 0 days.
    yxcDateTimeSpan();
    // Valid, no range check.
    explicit yxcDateTimeSpan(double days);
    yxcDateTimeSpan(const yxcDateTimeSpan& other);
    yxcDateTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds);
    virtual ~yxcDateTimeSpan();

    // Hours, minutes and seconds must lie within +-23, +-59, +-59 (signs may be mixed: 1 day and
    // -1 hour is 23 hours); otherwise the span becomes 0 and invalid.
    void SetDateTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds);

    // The getters answer from the value whatever the status.
    int32_t GetDays() const;
    int32_t GetHours() const;
    int32_t GetMinutes() const;
    int32_t GetSeconds() const;
    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;

    yxcDateTimeSpan& operator=(double days);
    yxcDateTimeSpan& operator=(const yxcDateTimeSpan& other);

    // An invalid operand gives an invalid span of 0; a sum out of range is invalid.
    yxcDateTimeSpan operator+(const yxcDateTimeSpan& other) const;
    yxcDateTimeSpan operator-(const yxcDateTimeSpan& other) const;
    yxcDateTimeSpan& operator+=(const yxcDateTimeSpan& other);
    yxcDateTimeSpan& operator-=(const yxcDateTimeSpan& other);

    void SetSpan(double days);
    double GetSpan() const;
    void SetStatus(yxeDateTimeSpanStatus status);
    yxeDateTimeSpanStatus GetStatus() const;

    // Writes the span's length, not a calendar date: "%d" the whole days (at least two digits),
    // "%H", "%M", "%S" the hours, minutes and seconds (two digits), all of the magnitude, and a
    // negative span starts with "-". So 1 day 2:03:04 under "%d %H:%M:%S" is "01 02:03:04" and
    // its negation "-01 02:03:04". The format must pass the date-time value's format check; the
    // calendar specifiers it also allows ("%Y", "%m", "%A", "%B", "%#c") mean nothing for a
    // length and give an empty string, as do an invalid span, a value outside the range and a
    // text over 127 bytes.
    yxString Format(const char* format) const;

    // A value outside the range makes the span invalid; it never makes one valid.
    void CheckRange();

private:
    yxcDateTimeSpanImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
