#include "general/yxcDateTimeImpl.h"

namespace yx {
namespace cmn {

namespace {

// -1, 0 or 1 for the order of two instants with their milliseconds.
int Order(time_t first, uint16_t firstMs, time_t second, uint16_t secondMs)
{
    if (first != second) {
        return first < second ? -1 : 1;
    }
    if (firstMs != secondMs) {
        return firstMs < secondMs ? -1 : 1;
    }
    return 0;
}

} // namespace

// Every comparison converts both values to instants; when either has none, all are false.
#define YX_DATETIME_COMPARE(name, test)                                                                      \
    bool yxcDateTimeImpl::name(const yxcDateTimeImpl& other) const                                           \
    {                                                                                                        \
        time_t mine = 0;                                                                                     \
        time_t theirs = 0;                                                                                   \
        if (!ToInstant(mine) || !other.ToInstant(theirs)) {                                                  \
            return false;                                                                                    \
        }                                                                                                    \
        const int order = Order(mine, m_milSeconds, theirs, other.m_milSeconds);                             \
        return test;                                                                                         \
    }

YX_DATETIME_COMPARE(IsEqual, order == 0)
YX_DATETIME_COMPARE(IsNotEqual, order != 0)
YX_DATETIME_COMPARE(IsLess, order < 0)
YX_DATETIME_COMPARE(IsGreater, order > 0)
YX_DATETIME_COMPARE(IsLessOrEqual, order <= 0)
YX_DATETIME_COMPARE(IsGreaterOrEqual, order >= 0)

#undef YX_DATETIME_COMPARE

yxcDateTimeImpl yxcDateTimeImpl::Shift(double days) const
{
    yxcDateTimeImpl result(m_kind);
    result.m_date = m_date + days;
    result.m_status = yxDATETIME_VALID;
    result.CheckRange();
    return result;
}

// Moves the stored fields, not the instant: +1.0 keeps the clock time across daylight saving.
yxcDateTimeImpl yxcDateTimeImpl::Add(const yxcDateTimeSpan& span) const
{
    if (m_status != yxDATETIME_VALID || span.GetStatus() != yxSPAN_VALID) {
        return yxcDateTimeImpl(m_kind);
    }
    return Shift(span.GetSpan());
}

yxcDateTimeImpl yxcDateTimeImpl::Subtract(const yxcDateTimeSpan& span) const
{
    if (m_status != yxDATETIME_VALID || span.GetStatus() != yxSPAN_VALID) {
        return yxcDateTimeImpl(m_kind);
    }
    return Shift(-span.GetSpan());
}

// The kinds are not considered: the difference is between the stored fields.
yxcDateTimeSpan yxcDateTimeImpl::Difference(const yxcDateTimeImpl& other) const
{
    if (m_status != yxDATETIME_VALID || other.m_status != yxDATETIME_VALID) {
        return yxcDateTimeSpan();
    }
    return yxcDateTimeSpan(m_date - other.m_date);
}

} // namespace cmn
} // namespace yx
