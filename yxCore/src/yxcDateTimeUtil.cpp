/*
 * Gathers date-time conversions as static functions that pass their arguments straight to
 * yxcDateTimeUtilImpl and return its result. They move values between a double date, struct tm,
 * time_t, yxsSYSTEMTIME, text and yxcDateTime. No state is kept here. Results come back through
 * the reference parameters, and the bool tells whether the impl succeeded.
 */
#include "yxCore/yxcDateTimeUtil.h"

#include "general/yxcDateTimeUtilImpl.h"

namespace yx {
namespace cmn {

bool yxcDateTimeUtil::DateFromCurTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                                      uint32_t minute, uint32_t second, double& date)
{
    return yxcDateTimeUtilImpl::DateFromCurTime(year, month, day, hour, minute, second, date);
}

bool yxcDateTimeUtil::CurTimeFromDate(double date, struct tm& record)
{
    return yxcDateTimeUtilImpl::CurTimeFromDate(date, record);
}

void yxcDateTimeUtil::ConvertToStandardTM(struct tm& record)
{
    // record is taken by non-const reference, so the impl may rewrite it in place.
    yxcDateTimeUtilImpl::ConvertToStandardTM(record);
}

void yxcDateTimeUtil::ConvertToCurrentTM(struct tm& record)
{
    yxcDateTimeUtilImpl::ConvertToCurrentTM(record);
}

// record is non-const here as well, so the impl may change it while producing seconds.
bool yxcDateTimeUtil::StandardTMToTimeT(struct tm& record, time_t& seconds, yxeDateTimeKind kind)
{
    return yxcDateTimeUtilImpl::StandardTMToTimeT(record, seconds, kind);
}

bool yxcDateTimeUtil::TimeTToStandardTM(time_t seconds, struct tm& record, yxeDateTimeKind kind)
{
    return yxcDateTimeUtilImpl::TimeTToStandardTM(seconds, record, kind);
}

bool yxcDateTimeUtil::SystemTimeToTimeT(yxsSYSTEMTIME& fields, time_t& seconds, yxeDateTimeKind kind)
{
    return yxcDateTimeUtilImpl::SystemTimeToTimeT(fields, seconds, kind);
}

bool yxcDateTimeUtil::TimeTToSystemTime(time_t seconds, yxsSYSTEMTIME& fields, yxeDateTimeKind kind)
{
    return yxcDateTimeUtilImpl::TimeTToSystemTime(seconds, fields, kind);
}

bool yxcDateTimeUtil::StringToDateTime(const yxString& text, yxcDateTime& value)
{
    return yxcDateTimeUtilImpl::StringToDateTime(text, value);
}

} // namespace cmn
} // namespace yx
