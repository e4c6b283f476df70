/*
 * Holds a signed length of time in days as a double, with a validity status. Every getter rounds
 * the value to the nearest second and splits it into whole days and leftover seconds, both
 * truncated toward zero, so a negative span gives negative parts. Add and Subtract pass on invalid
 * operands and range-check the result.
 */
#include "general/yxcDateTimeSpanImpl.h"

namespace yx {
namespace cmn {

// Zero and invalid, the same value Add and Subtract return for an invalid operand.
yxcDateTimeSpanImpl::yxcDateTimeSpanImpl() : m_span(0.0), m_status(yxSPAN_INVALID) {}

yxcDateTimeSpanImpl::yxcDateTimeSpanImpl(double days, yxeDateTimeSpanStatus status)
    : m_span(days), m_status(status)
{
}

yxcDateTimeSpanImpl::~yxcDateTimeSpanImpl() = default;

void yxcDateTimeSpanImpl::SetDateTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds)
{
    // Days are not checked and signs may be mixed: 1 day and -12 hours give 0.5, while 24 hours is
    // rejected.
    if (hours < -23 || hours > 23 || minutes < -59 || minutes > 59 || seconds < -59 || seconds > 59) {
        m_span = 0.0;
        m_status = yxSPAN_INVALID;
        return;
    }
    // Example: 1 day and 6 hours give 1 + 21600 / 86400 = 1.25.
    m_span = days + (hours * 3600 + minutes * 60 + seconds) / 86400.0;
    m_status = yxSPAN_VALID;
}

void yxcDateTimeSpanImpl::GetParts(int64_t& days, int64_t& seconds) const
{
    // Half a second in days, added away from zero so that truncation rounds. For example,
    // 0.9999999 becomes 1 day and 0 seconds, and -0.25 becomes 0 days and -21600 seconds.
    constexpr double halfSecond = 1.0 / 172800.0;
    const double rounded = m_span > 0.0 ? m_span + halfSecond : m_span - halfSecond;
    // Out-of-range values (only reachable through SetSpan) must not overflow the casts.
    if (!(rounded > -9.0e15 && rounded < 9.0e15)) {
        days = 0;
        seconds = 0;
        return;
    }
    days = static_cast<int64_t>(rounded);
    seconds = static_cast<int64_t>((rounded - static_cast<double>(days)) * 86400.0);
}

int32_t yxcDateTimeSpanImpl::GetDays() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    return static_cast<int32_t>(days);
}

int32_t yxcDateTimeSpanImpl::GetHours() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    // The seconds stay below 86400 in magnitude, so the hours lie within -23 to 23 and leave out
    // the days.
    return static_cast<int32_t>(seconds / 3600);
}

int32_t yxcDateTimeSpanImpl::GetMinutes() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    return static_cast<int32_t>((seconds / 60) % 60);
}

int32_t yxcDateTimeSpanImpl::GetSeconds() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    return static_cast<int32_t>(seconds % 60);
}

// Whole days only: 1.5 days reads as 1.0.
double yxcDateTimeSpanImpl::GetTotalDays() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    return static_cast<double>(days);
}

double yxcDateTimeSpanImpl::GetTotalHours() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    // Both parts share the sign, so -1.5 days gives -24 + -12 = -36 hours.
    return static_cast<double>(days * 24 + seconds / 3600);
}

double yxcDateTimeSpanImpl::GetTotalMinutes() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    return static_cast<double>(days * 1440 + seconds / 60);
}

double yxcDateTimeSpanImpl::GetTotalSeconds() const
{
    int64_t days, seconds;
    GetParts(days, seconds);
    return static_cast<double>(days * 86400 + seconds);
}

yxcDateTimeSpanImpl yxcDateTimeSpanImpl::Add(const yxcDateTimeSpanImpl& other) const
{
    if (m_status != yxSPAN_VALID || other.m_status != yxSPAN_VALID) {
        return yxcDateTimeSpanImpl();
    }
    // A result beyond MAX_SPAN keeps its value but becomes invalid.
    yxcDateTimeSpanImpl result(m_span + other.m_span, yxSPAN_VALID);
    result.CheckRange();
    return result;
}

yxcDateTimeSpanImpl yxcDateTimeSpanImpl::Subtract(const yxcDateTimeSpanImpl& other) const
{
    if (m_status != yxSPAN_VALID || other.m_status != yxSPAN_VALID) {
        return yxcDateTimeSpanImpl();
    }
    yxcDateTimeSpanImpl result(m_span - other.m_span, yxSPAN_VALID);
    result.CheckRange();
    return result;
}

void yxcDateTimeSpanImpl::CheckRange()
{
    // Written so that NaN is out of range too.
    if (!(m_span >= -MAX_SPAN && m_span <= MAX_SPAN)) {
        m_status = yxSPAN_INVALID;
    }
}

} // namespace cmn
} // namespace yx
