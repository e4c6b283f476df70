/*
 * yxcDateTime holds its value in a yxcDateTimeImpl owned through a pointer that each constructor
 * allocates and the destructor releases. Constructors create the impl with the kind and then
 * convert their input with one of its From calls. Field getters go through FieldOf, which asks the
 * impl for broken-down time in local or UTC form and picks one field from it. Comparison,
 * arithmetic, formatting and status calls forward to the impl; arithmetic copies the impl's result
 * over the target's impl.
 */
#include "yxCore/yxcDateTime.h"

#include "general/yxcDateTimeImpl.h"
#include "general/yxcDateTimeUtilImpl.h"

namespace yx {
namespace cmn {

// Every constructor first allocates the impl with the kind; the converting constructors then pass
// the same kind to the From call.
yxcDateTime::yxcDateTime(yxeDateTimeKind kind) : m_pImpl(new yxcDateTimeImpl(kind)) {}

yxcDateTime::yxcDateTime(const time_t& seconds, yxeDateTimeKind kind) : m_pImpl(new yxcDateTimeImpl(kind))
{
    m_pImpl->FromTimeT(seconds, kind);
}

yxcDateTime::yxcDateTime(double date, yxeDateTimeKind kind) : m_pImpl(new yxcDateTimeImpl(kind))
{
    m_pImpl->FromDate(date, kind);
}

// A deep copy: the new object gets its own impl, so two objects never share one.
yxcDateTime::yxcDateTime(const yxcDateTime& other) : m_pImpl(new yxcDateTimeImpl(*other.m_pImpl)) {}

yxcDateTime::yxcDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                         uint32_t second, yxeDateTimeKind kind)
    : m_pImpl(new yxcDateTimeImpl(kind))
{
    m_pImpl->FromFields(year, month, day, hour, minute, second, kind);
}

yxcDateTime::yxcDateTime(const yxsFILETIME& fileTime, yxeDateTimeKind kind)
    : m_pImpl(new yxcDateTimeImpl(kind))
{
    m_pImpl->FromFileTime(fileTime, kind);
}

yxcDateTime::~yxcDateTime()
{
    yxfSafeDelete(m_pImpl);
}

yxcDateTime yxcDateTime::GetCurrentTime()
{
    // time has whole-second resolution, and the result is marked as local kind.
    const time_t now = ::time(nullptr);
    return yxcDateTime(now, yxDATETIME_LOCAL);
}

bool yxcDateTime::StringToDateTime(const yxString& text, yxcDateTime& value)
{
    return yxcDateTimeUtilImpl::StringToDateTime(text, value);
}

bool yxcDateTime::GetBootTime(yxcDateTime& value)
{
    (void)value;
    return false;
}

namespace {

// Field of the instant, or the getter's failure answer.
template <typename Pick>
int32_t FieldOf(const yxcDateTimeImpl& impl, bool utc, Pick pick, int32_t failure = 0)
{
    struct tm record {};
    // When GetFields fails the getter's failure value is returned: 0 for most fields, -1 for the
    // day of year, where 0 is a valid answer (the first day).
    if (!impl.GetFields(utc, record)) {
        return failure;
    }
    return pick(record);
}

int32_t Year(const struct tm& r)
{
    // tm_year counts years since 1900, so 1900 is added.
    return r.tm_year + 1900;
}
int32_t Month(const struct tm& r)
{
    // tm_mon runs 0 to 11; adding one gives 1 to 12.
    return r.tm_mon + 1;
}
int32_t Day(const struct tm& r)
{
    return r.tm_mday;
}
int32_t Hour(const struct tm& r)
{
    return r.tm_hour;
}
int32_t Minute(const struct tm& r)
{
    return r.tm_min;
}
int32_t Second(const struct tm& r)
{
    return r.tm_sec;
}
int32_t DayOfWeek(const struct tm& r)
{
    // tm_wday runs 0 (Sunday) to 6, so Sunday becomes 1 and Saturday 7.
    return r.tm_wday + 1;
}
int32_t DayOfYear(const struct tm& r)
{
    // Left zero-based, 0 to 365, unlike Month and DayOfWeek.
    return r.tm_yday;
}

} // namespace

int32_t yxcDateTime::GetYear() const
{
    // The plain getters read local fields; the _UTC variants pass true for UTC fields.
    return FieldOf(*m_pImpl, false, Year);
}

int32_t yxcDateTime::GetMonth() const
{
    return FieldOf(*m_pImpl, false, Month);
}

int32_t yxcDateTime::GetDay() const
{
    return FieldOf(*m_pImpl, false, Day);
}

int32_t yxcDateTime::GetHour() const
{
    return FieldOf(*m_pImpl, false, Hour);
}

int32_t yxcDateTime::GetMinute() const
{
    return FieldOf(*m_pImpl, false, Minute);
}

int32_t yxcDateTime::GetSecond() const
{
    return FieldOf(*m_pImpl, false, Second);
}

int32_t yxcDateTime::GetDayOfWeek() const
{
    return FieldOf(*m_pImpl, false, DayOfWeek);
}

int32_t yxcDateTime::GetDayOfYear() const
{
    return FieldOf(*m_pImpl, false, DayOfYear, -1);
}

int32_t yxcDateTime::GetYear_UTC() const
{
    return FieldOf(*m_pImpl, true, Year);
}

int32_t yxcDateTime::GetMonth_UTC() const
{
    return FieldOf(*m_pImpl, true, Month);
}

int32_t yxcDateTime::GetDay_UTC() const
{
    return FieldOf(*m_pImpl, true, Day);
}

int32_t yxcDateTime::GetHour_UTC() const
{
    return FieldOf(*m_pImpl, true, Hour);
}

int32_t yxcDateTime::GetMinute_UTC() const
{
    return FieldOf(*m_pImpl, true, Minute);
}

int32_t yxcDateTime::GetSecond_UTC() const
{
    return FieldOf(*m_pImpl, true, Second);
}

int32_t yxcDateTime::GetDayOfWeek_UTC() const
{
    return FieldOf(*m_pImpl, true, DayOfWeek);
}

int32_t yxcDateTime::GetDayOfYear_UTC() const
{
    return FieldOf(*m_pImpl, true, DayOfYear, -1);
}

yxcDateTime& yxcDateTime::operator=(const yxcDateTime& other)
{
    if (this != &other) {
        // Date, status and kind are copied one by one into the existing impl; status comes after
        // the date, so the result carries the other object's status whatever SetDate does to it.
        m_pImpl->SetDate(other.m_pImpl->GetDate());
        m_pImpl->SetStatus(other.m_pImpl->GetStatus());
        m_pImpl->SetKind(other.m_pImpl->GetKind());
    }
    return *this;
}

yxcDateTime& yxcDateTime::operator=(const time_t& seconds)
{
    m_pImpl->AssignTimeT(seconds);
    return *this;
}

yxcDateTime& yxcDateTime::operator=(double date)
{
    m_pImpl->AssignDate(date);
    return *this;
}

bool yxcDateTime::operator==(const yxcDateTime& other) const
{
    return m_pImpl->IsEqual(*other.m_pImpl);
}

bool yxcDateTime::operator!=(const yxcDateTime& other) const
{
    return m_pImpl->IsNotEqual(*other.m_pImpl);
}

bool yxcDateTime::operator<(const yxcDateTime& other) const
{
    return m_pImpl->IsLess(*other.m_pImpl);
}

bool yxcDateTime::operator>(const yxcDateTime& other) const
{
    return m_pImpl->IsGreater(*other.m_pImpl);
}

bool yxcDateTime::operator<=(const yxcDateTime& other) const
{
    return m_pImpl->IsLessOrEqual(*other.m_pImpl);
}

bool yxcDateTime::operator>=(const yxcDateTime& other) const
{
    return m_pImpl->IsGreaterOrEqual(*other.m_pImpl);
}

yxcDateTime yxcDateTime::operator+(const yxcDateTimeSpan& span) const
{
    // The result starts with this kind and then has its impl overwritten by the impl that Add
    // returns.
    yxcDateTime result(m_pImpl->GetKind());
    *result.m_pImpl = m_pImpl->Add(span);
    return result;
}

yxcDateTime yxcDateTime::operator-(const yxcDateTimeSpan& span) const
{
    yxcDateTime result(m_pImpl->GetKind());
    *result.m_pImpl = m_pImpl->Subtract(span);
    return result;
}

yxcDateTime& yxcDateTime::operator+=(const yxcDateTimeSpan& span)
{
    *m_pImpl = m_pImpl->Add(span);
    // Add returns a new impl value, which is copy-assigned over this object's impl.
    return *this;
}

yxcDateTime& yxcDateTime::operator-=(const yxcDateTimeSpan& span)
{
    *m_pImpl = m_pImpl->Subtract(span);
    return *this;
}

yxcDateTimeSpan yxcDateTime::operator-(const yxcDateTime& other) const
{
    // The span between the two instants, computed by the impl.
    return m_pImpl->Difference(*other.m_pImpl);
}

void yxcDateTime::SetDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                              uint32_t second)
{
    m_pImpl->SetDateTime(year, month, day, hour, minute, second);
}

void yxcDateTime::SetStatus(yxeDateTimeStatus status)
{
    m_pImpl->SetStatus(status);
}

yxeDateTimeStatus yxcDateTime::GetStatus() const
{
    return m_pImpl->GetStatus();
}

void yxcDateTime::SetKind(yxeDateTimeKind kind)
{
    m_pImpl->SetKind(kind);
}

yxeDateTimeKind yxcDateTime::GetKind() const
{
    return m_pImpl->GetKind();
}

void yxcDateTime::SetDate(double date)
{
    m_pImpl->SetDate(date);
}

double yxcDateTime::GetDate() const
{
    return m_pImpl->GetDate();
}

uint16_t yxcDateTime::GetMilSeconds() const
{
    return m_pImpl->GetMilSeconds();
}

yxString yxcDateTime::Format(const char* format) const
{
    // false selects local fields; Format_UTC passes true for UTC fields.
    return m_pImpl->Format(format, false);
}

yxString yxcDateTime::Format_UTC(const char* format) const
{
    return m_pImpl->Format(format, true);
}

void yxcDateTime::CheckRange()
{
    m_pImpl->CheckRange();
}

bool yxcDateTime::IsUTCTime() const
{
    // Checks only the stored kind, not the time value itself.
    return m_pImpl->GetKind() == yxDATETIME_UTC;
}

bool yxcDateTime::IsLocalTime() const
{
    return m_pImpl->GetKind() == yxDATETIME_LOCAL;
}

} // namespace cmn
} // namespace yx
