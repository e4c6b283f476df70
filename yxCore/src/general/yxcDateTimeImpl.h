// The fields behind yxcDateTime.
#pragma once

#include "yxCore/yxcDateTime.h"

namespace yx {
namespace cmn {

class yxcDateTimeImpl {
public:
    explicit yxcDateTimeImpl(yxeDateTimeKind kind);
    yxcDateTimeImpl(const yxcDateTimeImpl&) = default;
    yxcDateTimeImpl& operator=(const yxcDateTimeImpl&) = default;
    virtual ~yxcDateTimeImpl();

    // Construction and assignment (general/yxcDateTimeImpl.cpp).
    void FromTimeT(time_t seconds, yxeDateTimeKind kind);
    void FromFields(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                    uint32_t second, yxeDateTimeKind kind);
    void FromDate(double date, yxeDateTimeKind kind);
    void FromFileTime(const yxsFILETIME& fileTime, yxeDateTimeKind kind);
    void AssignTimeT(time_t seconds);
    void AssignDate(double date);
    void SetDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                     uint32_t second);

    // Fields of the instant in the value's own clock, or in UTC; false when there are none.
    bool GetFields(bool utc, struct tm& record) const;

    // Comparison and arithmetic (general/yxcDateTimeImpl_Compare.cpp).
    bool IsEqual(const yxcDateTimeImpl& other) const;
    bool IsNotEqual(const yxcDateTimeImpl& other) const;
    bool IsLess(const yxcDateTimeImpl& other) const;
    bool IsGreater(const yxcDateTimeImpl& other) const;
    bool IsLessOrEqual(const yxcDateTimeImpl& other) const;
    bool IsGreaterOrEqual(const yxcDateTimeImpl& other) const;
    yxcDateTimeImpl Add(const yxcDateTimeSpan& span) const;
    yxcDateTimeImpl Subtract(const yxcDateTimeSpan& span) const;
    yxcDateTimeSpan Difference(const yxcDateTimeImpl& other) const;

    // Formatting (general/yxcDateTimeImpl_Format.cpp).
    bool CheckFormat(const char* format) const;
    yxString Format(const char* format, bool utc) const;

    void SetStatus(yxeDateTimeStatus status) { m_status = status; }
    yxeDateTimeStatus GetStatus() const { return m_status; }
    void SetKind(yxeDateTimeKind kind) { m_kind = kind; }
    yxeDateTimeKind GetKind() const { return m_kind; }
    void SetDate(double date) { m_date = date; }
    double GetDate() const { return m_date; }
    uint16_t GetMilSeconds() const { return m_milSeconds; }

    void CheckRange();

private:
    // The stored fields as an instant in the value's own clock; false outside the range or
    // when the system cannot convert them.
    bool ToInstant(time_t& seconds) const;
    yxcDateTimeImpl Shift(double days) const;

    yxeDateTimeStatus m_status;
    yxeDateTimeKind m_kind;
    double m_date;
    uint16_t m_milSeconds;
};

} // namespace cmn
} // namespace yx
