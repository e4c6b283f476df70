/*
 * Keeps a span of time in a heap-allocated yxcDateTimeSpanImpl that each object owns alone, and
 * forwards every query, setter, formatting call and range check to it. Constructors allocate the
 * impl and the destructor frees it. Copying and assignment copy the impl's contents, so two spans
 * never share one impl. Arithmetic gets its result from the impl's Add and Subtract and writes it
 * into a new or an existing impl.
 */
#include "yxCore/yxcDateTimeSpan.h"

#include "general/yxcDateTimeSpanImpl.h"

namespace yx {
namespace cmn {

yxcDateTimeSpan::yxcDateTimeSpan() : m_pImpl(new yxcDateTimeSpanImpl()) {}

// The day count goes to the impl together with yxSPAN_VALID, so a span built from a number is
// given that status directly.
yxcDateTimeSpan::yxcDateTimeSpan(double days) : m_pImpl(new yxcDateTimeSpanImpl(days, yxSPAN_VALID)) {}

// A separate impl is allocated from a copy of the other's, so each destructor frees only its own
// impl.
yxcDateTimeSpan::yxcDateTimeSpan(const yxcDateTimeSpan& other)
    : m_pImpl(new yxcDateTimeSpanImpl(*other.m_pImpl))
{
}

yxcDateTimeSpan::yxcDateTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds)
    : m_pImpl(new yxcDateTimeSpanImpl())
{
    // The impl is first built in its default state, then given the four components.
    m_pImpl->SetDateTimeSpan(days, hours, minutes, seconds);
}

yxcDateTimeSpan::~yxcDateTimeSpan()
{
    yxfSafeDelete(m_pImpl);
}

void yxcDateTimeSpan::SetDateTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds)
{
    m_pImpl->SetDateTimeSpan(days, hours, minutes, seconds);
}

int32_t yxcDateTimeSpan::GetDays() const
{
    return m_pImpl->GetDays();
}

int32_t yxcDateTimeSpan::GetHours() const
{
    return m_pImpl->GetHours();
}

int32_t yxcDateTimeSpan::GetMinutes() const
{
    return m_pImpl->GetMinutes();
}

int32_t yxcDateTimeSpan::GetSeconds() const
{
    return m_pImpl->GetSeconds();
}

double yxcDateTimeSpan::GetTotalDays() const
{
    return m_pImpl->GetTotalDays();
}

double yxcDateTimeSpan::GetTotalHours() const
{
    return m_pImpl->GetTotalHours();
}

double yxcDateTimeSpan::GetTotalMinutes() const
{
    return m_pImpl->GetTotalMinutes();
}

double yxcDateTimeSpan::GetTotalSeconds() const
{
    return m_pImpl->GetTotalSeconds();
}

// The temporary impl is assigned into the existing one, so m_pImpl keeps pointing at the same
// object.
yxcDateTimeSpan& yxcDateTimeSpan::operator=(double days)
{
    *m_pImpl = yxcDateTimeSpanImpl(days, yxSPAN_VALID);
    return *this;
}

yxcDateTimeSpan& yxcDateTimeSpan::operator=(const yxcDateTimeSpan& other)
{
    *m_pImpl = *other.m_pImpl;
    return *this;
}

yxcDateTimeSpan yxcDateTimeSpan::operator+(const yxcDateTimeSpan& other) const
{
    // The result starts with a default impl that is then overwritten with the sum; neither operand
    // changes.
    yxcDateTimeSpan result;
    *result.m_pImpl = m_pImpl->Add(*other.m_pImpl);
    return result;
}

yxcDateTimeSpan yxcDateTimeSpan::operator-(const yxcDateTimeSpan& other) const
{
    yxcDateTimeSpan result;
    *result.m_pImpl = m_pImpl->Subtract(*other.m_pImpl);
    return result;
}

yxcDateTimeSpan& yxcDateTimeSpan::operator+=(const yxcDateTimeSpan& other)
{
    *m_pImpl = m_pImpl->Add(*other.m_pImpl);
    return *this;
}

yxcDateTimeSpan& yxcDateTimeSpan::operator-=(const yxcDateTimeSpan& other)
{
    *m_pImpl = m_pImpl->Subtract(*other.m_pImpl);
    return *this;
}

void yxcDateTimeSpan::SetSpan(double days)
{
    m_pImpl->SetSpan(days);
}

double yxcDateTimeSpan::GetSpan() const
{
    return m_pImpl->GetSpan();
}

void yxcDateTimeSpan::SetStatus(yxeDateTimeSpanStatus status)
{
    m_pImpl->SetStatus(status);
}

yxeDateTimeSpanStatus yxcDateTimeSpan::GetStatus() const
{
    return m_pImpl->GetStatus();
}

yxString yxcDateTimeSpan::Format(const char* format) const
{
    return m_pImpl->Format(format);
}

void yxcDateTimeSpan::CheckRange()
{
    m_pImpl->CheckRange();
}

} // namespace cmn
} // namespace yx
