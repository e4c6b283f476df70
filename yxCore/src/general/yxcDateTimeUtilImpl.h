// Calendar conversions behind yxcDateTimeUtil.
#pragma once

#include "yxCore/yxcDateTimeUtil.h"

namespace yx {
namespace cmn {

class yxcDateTimeUtilImpl {
public:
    yxcDateTimeUtilImpl() = delete;

    // Pure arithmetic (general/yxcDateTimeUtilImpl_Calendar.cpp).
    static bool DateFromCurTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                                uint32_t second, double& date);
    static bool CurTimeFromDate(double date, struct tm& record);
    static void ConvertToStandardTM(struct tm& record);
    static void ConvertToCurrentTM(struct tm& record);

    // Through the C library's clock conversions (posix/yxcDateTimeUtilImpl_TimeT.cpp).
    static bool StandardTMToTimeT(struct tm& record, time_t& seconds, yxeDateTimeKind kind);
    static bool TimeTToStandardTM(time_t seconds, struct tm& record, yxeDateTimeKind kind);
    static bool SystemTimeToTimeT(yxsSYSTEMTIME& fields, time_t& seconds, yxeDateTimeKind kind);
    static bool TimeTToSystemTime(time_t seconds, yxsSYSTEMTIME& fields, yxeDateTimeKind kind);

    // The fixed-position text reader (general/yxcDateTimeUtilImpl_Text.cpp).
    static bool StringToDateTime(const yxString& text, yxcDateTime& value);

    // Days before the first of each month in a common year, then the year's length.
    static const int32_t ms_arMonthDays[13];

    // Accepted date values: 1970-01-01 00:00:00 to 3001-01-01 00:00:00.
    static constexpr double MIN_DATE = 25569.0;
    static constexpr double MAX_DATE = 402134.0;
};

} // namespace cmn
} // namespace yx
