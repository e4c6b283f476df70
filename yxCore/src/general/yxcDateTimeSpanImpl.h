// The value and status behind yxcDateTimeSpan.
#pragma once

#include "yxCore/yxcDateTimeSpan.h"

namespace yx {
namespace cmn {

class yxcDateTimeSpanImpl {
public:
    yxcDateTimeSpanImpl();
    yxcDateTimeSpanImpl(double days, yxeDateTimeSpanStatus status);
    yxcDateTimeSpanImpl(const yxcDateTimeSpanImpl&) = default;
    yxcDateTimeSpanImpl& operator=(const yxcDateTimeSpanImpl&) = default;
    virtual ~yxcDateTimeSpanImpl();

    void SetDateTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds);

    int32_t GetDays() const;
    int32_t GetHours() const;
    int32_t GetMinutes() const;
    int32_t GetSeconds() const;
    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;

    yxcDateTimeSpanImpl Add(const yxcDateTimeSpanImpl& other) const;
    yxcDateTimeSpanImpl Subtract(const yxcDateTimeSpanImpl& other) const;

    void SetSpan(double days) { m_span = days; }
    double GetSpan() const { return m_span; }
    void SetStatus(yxeDateTimeSpanStatus status) { m_status = status; }
    yxeDateTimeSpanStatus GetStatus() const { return m_status; }

    // general/yxcDateTimeSpanImpl_Format.cpp
    yxString Format(const char* format) const;

    void CheckRange();

    static constexpr double MAX_SPAN = 3615897.0;

private:
    // The value rounded to the nearest second: whole days and the remaining seconds, both
    // truncated toward zero and so both negative for a negative span.
    void GetParts(int64_t& days, int64_t& seconds) const;

    double m_span;
    yxeDateTimeSpanStatus m_status;
};

} // namespace cmn
} // namespace yx
