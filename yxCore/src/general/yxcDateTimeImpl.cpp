/*
 * Holds a date-time as a day value (whole days plus the fraction of a day), with a validity
 * status, a clock kind and a millisecond count. Seconds and file times go through the kind's
 * clock. The system gives standard tm fields, which are shifted to a full year and 1-based month
 * and then made into a day value. ToInstant goes the other way: it rebuilds fields from the day
 * value and asks the clock for the instant that GetFields, the comparisons and the formatting use.
 */
#include "general/yxcDateTimeImpl.h"

#include "general/yxcDateTimeUtilImpl.h"

namespace yx {
namespace cmn {

// A new value stays invalid until a From, Assign or Set method succeeds.
yxcDateTimeImpl::yxcDateTimeImpl(yxeDateTimeKind kind)
    : m_status(yxDATETIME_INVALID), m_kind(kind), m_date(0.0), m_milSeconds(0)
{
}

yxcDateTimeImpl::~yxcDateTimeImpl() = default;

namespace {

// The seconds' fields in the kind's clock as a date value; 0 when the system cannot convert the
// seconds, 1 when the fields are no accepted date, 2 on success.
int SecondsToDate(time_t seconds, yxeDateTimeKind kind, double& date)
{
    struct tm record {};
    if (!yxcDateTimeUtilImpl::TimeTToStandardTM(seconds, record, kind)) {
        return 0;
    }
    // The date arithmetic wants a full year and a 1-based month, so the system's standard fields
    // are shifted first.
    yxcDateTimeUtilImpl::ConvertToCurrentTM(record);
    // A negative year turns into a huge unsigned one and is rejected with the rest.
    if (!yxcDateTimeUtilImpl::DateFromCurTime(
            static_cast<uint32_t>(record.tm_year), static_cast<uint32_t>(record.tm_mon),
            static_cast<uint32_t>(record.tm_mday), static_cast<uint32_t>(record.tm_hour),
            static_cast<uint32_t>(record.tm_min), static_cast<uint32_t>(record.tm_sec), date)) {
        return 1;
    }
    return 2;
}

} // namespace

// Replaces the kind and the date and clears the milliseconds. A failure at either step leaves the
// value invalid with a zero date.
void yxcDateTimeImpl::FromTimeT(time_t seconds, yxeDateTimeKind kind)
{
    m_kind = kind;
    m_milSeconds = 0;
    double date = 0.0;
    if (SecondsToDate(seconds, kind, date) == 2) {
        m_date = date;
        m_status = yxDATETIME_VALID;
    } else {
        m_date = 0.0;
        m_status = yxDATETIME_INVALID;
    }
}

// The fields are taken as already in the kind's clock and never pass through the system. For
// example, 2000-02-29 12:00:00 gives 36585.5.
void yxcDateTimeImpl::FromFields(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                                 uint32_t second, yxeDateTimeKind kind)
{
    m_kind = kind;
    m_milSeconds = 0;
    double date = 0.0;
    if (yxcDateTimeUtilImpl::DateFromCurTime(year, month, day, hour, minute, second, date)) {
        m_date = date;
        m_status = yxDATETIME_VALID;
    } else {
        m_date = 0.0;
        m_status = yxDATETIME_INVALID;
    }
}

void yxcDateTimeImpl::FromDate(double date, yxeDateTimeKind kind)
{
    m_kind = kind;
    m_milSeconds = 0;
    m_date = date;
    m_status = yxDATETIME_VALID;
}

void yxcDateTimeImpl::FromFileTime(const yxsFILETIME& fileTime, yxeDateTimeKind kind)
{
    constexpr uint64_t unixEpoch = 116444736000000000ULL; // 1970-01-01 in 100 ns since 1601
    constexpr uint64_t perSecond = 10000000ULL;
    const uint64_t count = (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    // Truncates toward zero on both sides of 1970 without overflowing.
    const time_t seconds = count >= unixEpoch ? static_cast<time_t>((count - unixEpoch) / perSecond)
                                              : -static_cast<time_t>((unixEpoch - count) / perSecond);
    // Sub-second units are dropped: 15,000,000 units after the epoch constant give 1 second, and
    // 15,000,000 before it give -1, not -2.
    FromTimeT(seconds, kind);
}

// Always reads the seconds as local time and, unlike FromTimeT, leaves the milliseconds as they
// are.
void yxcDateTimeImpl::AssignTimeT(time_t seconds)
{
    m_kind = yxDATETIME_LOCAL;
    double date = 0.0;
    switch (SecondsToDate(seconds, yxDATETIME_LOCAL, date)) {
    case 2:
        m_date = date;
        m_status = yxDATETIME_VALID;
        break;
    case 1:
        m_status = yxDATETIME_INVALID; // the previous date stays
        break;
    default:
        m_date = 0.0;
        m_status = yxDATETIME_INVALID;
        break;
    }
}

void yxcDateTimeImpl::AssignDate(double date)
{
    m_date = date;
    m_status = yxDATETIME_VALID;
}

void yxcDateTimeImpl::SetDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                                  uint32_t second)
{
    // DateFromCurTime writes m_date only on success, so rejected fields keep the previous date
    // under an invalid status.
    if (yxcDateTimeUtilImpl::DateFromCurTime(year, month, day, hour, minute, second, m_date)) {
        m_status = yxDATETIME_VALID;
    } else {
        m_status = yxDATETIME_INVALID;
    }
}

bool yxcDateTimeImpl::ToInstant(time_t& seconds) const
{
    struct tm record {};
    if (!yxcDateTimeUtilImpl::CurTimeFromDate(m_date, record)) {
        return false;
    }
    // The record comes back with a full year and a 1-based month, while the clock conversion
    // expects the standard offsets.
    yxcDateTimeUtilImpl::ConvertToStandardTM(record);
    return yxcDateTimeUtilImpl::StandardTMToTimeT(record, seconds, m_kind);
}

bool yxcDateTimeImpl::GetFields(bool utc, struct tm& record) const
{
    // Checked first because an invalid value may still hold an old date that ToInstant would
    // convert.
    if (m_status != yxDATETIME_VALID) {
        return false;
    }
    time_t seconds = 0;
    if (!ToInstant(seconds)) {
        return false;
    }
    // Back through the clock, so a local time in a daylight-saving gap reads as moved forward.
    return yxcDateTimeUtilImpl::TimeTToStandardTM(seconds, record, utc ? yxDATETIME_UTC : m_kind);
}

void yxcDateTimeImpl::CheckRange()
{
    // Only ever lowers the status; a date back in range is not made valid again here.
    if (m_date > yxcDateTimeUtilImpl::MAX_DATE || m_date < yxcDateTimeUtilImpl::MIN_DATE) {
        m_status = yxDATETIME_INVALID;
    }
}

} // namespace cmn
} // namespace yx
