// Calendar conversions against Python's datetime (pasted literals) and glibc's time functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>

#include "yxCore/yxcDateTimeUtil.h"
#include "yxTestTzGuard.h"

using namespace yx::cmn;

namespace {

// One calendar moment with every derived number, so a single row checks fields to day number, day
// number to fields, and fields to Unix seconds.
struct Moment {
    uint32_t year, month, day, hour, minute, second;
    int64_t wholeDays;   // days since 1899-12-30
    int32_t secondOfDay; // seconds since midnight
    int32_t dayOfWeek;   // 1-7, Sunday = 1
    int32_t dayOfYear;   // 1-366
    int64_t unixSeconds; // the fields read as UTC
};

// Generated with Python: (datetime(y, m, d, ...) - datetime(1899, 12, 30)), isoweekday() % 7 + 1,
// timetuple().tm_yday and calendar.timegm(); the first twelve chosen (range ends, leap and
// century years, 2^31), the rest random seconds over 1970-3000 (random.seed(14)).
const Moment kMoments[] = {
    {1970, 1, 1, 0, 0, 0, 25569, 0, 5, 1, 0LL},
    {1970, 1, 1, 12, 0, 0, 25569, 43200, 5, 1, 43200LL},
    {1970, 12, 31, 23, 59, 59, 25933, 86399, 5, 365, 31535999LL},
    {2000, 2, 29, 0, 0, 0, 36585, 0, 3, 60, 951782400LL},
    {2000, 12, 31, 23, 59, 59, 36891, 86399, 1, 366, 978307199LL},
    {2024, 2, 29, 6, 0, 0, 45351, 21600, 5, 60, 1709186400LL},
    {2100, 2, 28, 23, 59, 59, 73109, 86399, 1, 59, 4107542399LL},
    {2100, 3, 1, 0, 0, 0, 73110, 0, 2, 60, 4107542400LL},
    {2400, 2, 29, 12, 30, 30, 182682, 45030, 3, 60, 13574608230LL},
    {2038, 1, 19, 3, 14, 8, 50424, 11648, 3, 19, 2147483648LL},
    {3000, 12, 31, 23, 59, 59, 402133, 86399, 4, 365, 32535215999LL},
    {3000, 2, 28, 1, 2, 3, 401827, 3723, 6, 59, 32508694923LL},
    {2528, 12, 12, 13, 17, 41, 229720, 47861, 1, 347, 17638694261LL},
    {2882, 3, 27, 8, 0, 10, 358756, 28810, 6, 86, 28787385610LL},
    {2603, 2, 26, 6, 18, 41, 256823, 22721, 7, 57, 19980368321LL},
    {2234, 2, 1, 10, 34, 34, 122024, 38074, 7, 32, 8333750074LL},
    {2687, 5, 30, 13, 25, 5, 287597, 48305, 2, 150, 22639267505LL},
    {2277, 1, 6, 5, 0, 53, 137704, 18053, 7, 6, 9688482053LL},
    {2069, 11, 27, 6, 56, 15, 62059, 24975, 4, 331, 3152760975LL},
    {2467, 12, 3, 12, 53, 6, 207431, 46386, 7, 337, 15712923186LL},
    {2419, 7, 18, 10, 8, 50, 189761, 36530, 5, 199, 14186225330LL},
    {2879, 9, 27, 0, 44, 40, 357844, 2680, 4, 270, 28708562680LL},
    {2432, 4, 17, 13, 30, 10, 194418, 48610, 7, 108, 14588602210LL},
    {2258, 4, 27, 5, 7, 54, 130875, 18474, 3, 117, 9098456874LL},
    {2816, 12, 31, 5, 40, 38, 334929, 20438, 7, 366, 26728724438LL},
    {2364, 11, 23, 12, 17, 43, 169801, 44263, 2, 328, 12461689063LL},
    {2835, 5, 5, 12, 26, 40, 341628, 44800, 7, 125, 27307542400LL},
    {2277, 8, 24, 5, 1, 21, 137934, 18081, 6, 236, 9708354081LL},
    {2759, 12, 23, 9, 18, 19, 314101, 33499, 4, 357, 24929198299LL},
    {2600, 5, 19, 6, 17, 43, 255810, 22663, 2, 139, 19892845063LL},
    {2126, 6, 24, 1, 46, 39, 82721, 6399, 2, 175, 4937939199LL},
    {2725, 7, 20, 5, 51, 5, 301527, 21065, 2, 201, 23842792265LL},
    {2332, 7, 30, 2, 40, 23, 157997, 9623, 7, 212, 11441788823LL},
    {1992, 6, 13, 14, 55, 52, 33768, 53752, 7, 165, 708447352LL},
    {2058, 9, 12, 2, 20, 58, 57965, 8458, 5, 255, 2799022858LL},
    {2531, 2, 25, 18, 2, 4, 230525, 64924, 1, 56, 17708263324LL},
};

// Expected date value: whole days plus the fraction of a day. For example, 1970-01-01 12:00 gives
// 25569 + 43200 / 86400 = 25569.5.
double DateOf(const Moment& m)
{
    return static_cast<double>(m.wholeDays) + m.secondOfDay / 86400.0;
}

// Every byte of the record, tm_gmtoff and tm_zone included, is set to fill, so a later memcmp
// shows whether a failed call wrote anything.
struct tm Filled(int fill)
{
    struct tm record;
    std::memset(&record, fill, sizeof(record));
    return record;
}

// The eight fields CurTimeFromDate writes, in the current form, with the undetermined DST flag.
void ExpectCurrentFields(const struct tm& r, int year, int month, int day, int hour, int minute, int second,
                         int dayOfWeek, int dayOfYear)
{
    // Current form: full year, month 1-12 and weekday 1-7 with Sunday as 1. The callers pass 1-366
    // day numbers, so CurTimeFromDate's tm_yday is 1-based here.
    EXPECT_EQ(year, r.tm_year);
    EXPECT_EQ(month, r.tm_mon);
    EXPECT_EQ(day, r.tm_mday);
    EXPECT_EQ(hour, r.tm_hour);
    EXPECT_EQ(minute, r.tm_min);
    EXPECT_EQ(second, r.tm_sec);
    EXPECT_EQ(dayOfWeek, r.tm_wday);
    EXPECT_EQ(dayOfYear, r.tm_yday);
    // -1 is the C library's unknown-daylight-saving flag, which mktime resolves for itself.
    EXPECT_EQ(-1, r.tm_isdst);
}

// Every field, the zone name by its text.
::testing::AssertionResult SameFields(const struct tm& a, const struct tm& b)
{
    // tm_zone pointers may differ between calls for the same name, so names are compared by text;
    // two nulls also match.
    const bool same =
        a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
        a.tm_min == b.tm_min && a.tm_sec == b.tm_sec && a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday &&
        a.tm_isdst == b.tm_isdst && a.tm_gmtoff == b.tm_gmtoff &&
        ((a.tm_zone == nullptr && b.tm_zone == nullptr) ||
         (a.tm_zone != nullptr && b.tm_zone != nullptr && std::strcmp(a.tm_zone, b.tm_zone) == 0));
    if (same) {
        return ::testing::AssertionSuccess();
    }
    // The failure message prints only date, time and DST flag, not the offset or zone name.
    return ::testing::AssertionFailure()
           << a.tm_year << "-" << a.tm_mon << "-" << a.tm_mday << " " << a.tm_hour << ":" << a.tm_min << ":"
           << a.tm_sec << " dst " << a.tm_isdst << " vs " << b.tm_year << "-" << b.tm_mon << "-" << b.tm_mday
           << " " << b.tm_hour << ":" << b.tm_min << ":" << b.tm_sec << " dst " << b.tm_isdst;
}

} // namespace

TEST(DateTimeUtil, CalendarFieldsAndDayNumbersMatchPython)
{
    // Each row goes fields to date, date to current-form fields, a form switch, C record to UTC
    // seconds, and finally seconds back through the C record to current form.
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(::testing::Message() << m.year << "-" << m.month << "-" << m.day << " " << m.hour << ":"
                                          << m.minute << ":" << m.second);
        // date starts at -1 so that a success which left it unwritten would show.
        double date = -1.0;
        ASSERT_TRUE(
            yxcDateTimeUtil::DateFromCurTime(m.year, m.month, m.day, m.hour, m.minute, m.second, date));
        // EXPECT_DOUBLE_EQ allows a few units of rounding, since secondOfDay / 86400 is rarely
        // exact.
        EXPECT_DOUBLE_EQ(DateOf(m), date);

        struct tm record {};
        ASSERT_TRUE(yxcDateTimeUtil::CurTimeFromDate(date, record));
        ExpectCurrentFields(record, static_cast<int>(m.year), static_cast<int>(m.month),
                            static_cast<int>(m.day), static_cast<int>(m.hour), static_cast<int>(m.minute),
                            static_cast<int>(m.second), m.dayOfWeek, m.dayOfYear);

        // The same fields as UTC seconds, and back.
        yxcDateTimeUtil::ConvertToStandardTM(record);
        time_t seconds = 0;
        // StandardTMToTimeT takes the C record form, which is why the record was switched just
        // before.
        ASSERT_TRUE(yxcDateTimeUtil::StandardTMToTimeT(record, seconds, yxDATETIME_UTC));
        EXPECT_EQ(m.unixSeconds, static_cast<int64_t>(seconds));
        struct tm back {};
        ASSERT_TRUE(
            yxcDateTimeUtil::TimeTToStandardTM(static_cast<time_t>(m.unixSeconds), back, yxDATETIME_UTC));
        yxcDateTimeUtil::ConvertToCurrentTM(back);
        EXPECT_EQ(static_cast<int>(m.year), back.tm_year);
        EXPECT_EQ(static_cast<int>(m.month), back.tm_mon);
        EXPECT_EQ(static_cast<int>(m.day), back.tm_mday);
        EXPECT_EQ(m.dayOfWeek, back.tm_wday);
        EXPECT_EQ(m.dayOfYear - 1, back.tm_yday); // the C record counts from 0 and no form changes it
    }
}

TEST(DateTimeUtil, DateFromCurTimeRejectsFieldsOutsideTheCalendar)
{
    struct Fields {
        uint32_t year, month, day, hour, minute, second;
    };
    // Covers the second before the 1970-3000 range and the first second after it, and 29 February
    // in 2100, 1900 and 2021. 2100 and 1900 are centuries not divisible by 400, so they are not
    // leap years. Also covered are 31 April, each field one past its limit, and the largest
    // unsigned year.
    const Fields rejected[] = {
        {1969, 12, 31, 23, 59, 59}, {3001, 1, 1, 0, 0, 0},        {2100, 2, 29, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0},     {2021, 2, 29, 0, 0, 0},       {2021, 4, 31, 0, 0, 0},
        {2021, 0, 1, 0, 0, 0},      {2021, 13, 1, 0, 0, 0},       {2021, 1, 0, 0, 0, 0},
        {2021, 1, 32, 0, 0, 0},     {2021, 1, 1, 24, 0, 0},       {2021, 1, 1, 0, 60, 0},
        {2021, 1, 1, 0, 0, 60},     {0xFFFFFFFFu, 1, 1, 0, 0, 0},
    };
    for (const Fields& f : rejected) {
        SCOPED_TRACE(::testing::Message() << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":"
                                          << f.minute << ":" << f.second);
        // 123.25 as the starting date shows that a rejected call leaves the output as it was.
        double date = 123.25;
        EXPECT_FALSE(
            yxcDateTimeUtil::DateFromCurTime(f.year, f.month, f.day, f.hour, f.minute, f.second, date));
        EXPECT_EQ(123.25, date);
    }
    // The leap days that exist.
    double date = 0.0;
    // 2000 and 2400 are divisible by 400, so their 29 February exists. 2024 is a plain leap year,
    // and 06:00 adds 0.25 day to 45351.
    EXPECT_TRUE(yxcDateTimeUtil::DateFromCurTime(2000, 2, 29, 0, 0, 0, date));
    EXPECT_EQ(36585.0, date);
    EXPECT_TRUE(yxcDateTimeUtil::DateFromCurTime(2400, 2, 29, 0, 0, 0, date));
    EXPECT_TRUE(yxcDateTimeUtil::DateFromCurTime(2024, 2, 29, 6, 0, 0, date));
    EXPECT_EQ(45351.25, date);
}

TEST(DateTimeUtil, CurTimeFromDateRoundsToTheSecondAndKeepsToTheRange)
{
    struct Case {
        double date;
        bool ok;
        int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
    };
    // Times round to the nearest second. 86399.6 seconds rounds up to the next midnight, carrying
    // the day, weekday and day of year, while 0.4 seconds stays and 0.6 becomes one second.
    // 44508.646 days has 0.646 × 86400 = 55814.4 seconds, which is 15:30:14. The range runs from
    // 25569 through 402134 (3001-01-01 00:00). 0.0001 day (8.64 seconds) beyond either end fails,
    // as do 0, negatives, NaN and infinity.
    const Case cases[] = {
        {25569.0, true, 1970, 1, 1, 0, 0, 0, 5, 1},
        {25569.0 + 86399.6 / 86400.0, true, 1970, 1, 2, 0, 0, 0, 6, 2},
        {25569.99999, true, 1970, 1, 1, 23, 59, 59, 5, 1},
        {25569.0 + 0.4 / 86400.0, true, 1970, 1, 1, 0, 0, 0, 5, 1},
        {25569.0 + 0.6 / 86400.0, true, 1970, 1, 1, 0, 0, 1, 5, 1},
        {44508.646, true, 2021, 11, 8, 15, 30, 14, 2, 312},
        {36891.9999999, true, 2001, 1, 1, 0, 0, 0, 2, 1}, // rounds over the end of a leap year
        {402133.99999, true, 3000, 12, 31, 23, 59, 59, 4, 365},
        {402134.0, true, 3001, 1, 1, 0, 0, 0, 5, 1},
        {402134.0001, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {25568.9999, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {0.0, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {-25569.0, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0, 0, 0, 0, 0, 0, 0, 0},
        {std::numeric_limits<double>::infinity(), false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::setprecision(17) << c.date);
        struct tm record = Filled(0x5A);
        const struct tm before = record;
        ASSERT_EQ(c.ok, yxcDateTimeUtil::CurTimeFromDate(c.date, record));
        if (!c.ok) {
            // On failure the memcmp against the filled copy proves that no byte was written.
            EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record)));
            continue;
        }
        ExpectCurrentFields(record, c.year, c.month, c.day, c.hour, c.minute, c.second, c.dayOfWeek,
                            c.dayOfYear);
        // Fields it does not own stay as they were.
        EXPECT_EQ(before.tm_gmtoff, record.tm_gmtoff);
        EXPECT_EQ(before.tm_zone, record.tm_zone);
    }
}

TEST(DateTimeUtil, FormsSwitchYearMonthAndWeekdayOnly)
{
    struct tm record {};
    record.tm_year = 2021;
    record.tm_mon = 11;
    record.tm_mday = 8;
    record.tm_wday = 2;
    record.tm_yday = 311;
    // The year moves by 1900 and the month and weekday by one; tm_mday and tm_yday are the same in
    // both forms.
    yxcDateTimeUtil::ConvertToStandardTM(record);
    EXPECT_EQ(121, record.tm_year);
    EXPECT_EQ(10, record.tm_mon);
    EXPECT_EQ(1, record.tm_wday);
    EXPECT_EQ(8, record.tm_mday);
    EXPECT_EQ(311, record.tm_yday);
    yxcDateTimeUtil::ConvertToCurrentTM(record);
    EXPECT_EQ(2021, record.tm_year);
    EXPECT_EQ(11, record.tm_mon);
    EXPECT_EQ(2, record.tm_wday);
    EXPECT_EQ(311, record.tm_yday);
}

// Local conversions are glibc's localtime_r and mktime, under zones with and without daylight
// saving, including the records mktime has to normalise.
TEST(DateTimeUtil, LocalConversionsAgreeWithGlibc)
{
    // The same checks run under each of three zones, one of them with daylight saving.
    for (const char* zone : {kTzUtc, kTzKst, kTzEastern}) {
        SCOPED_TRACE(zone);
        TzGuard tz(zone);
        for (const Moment& m : kMoments) {
            const time_t seconds = static_cast<time_t>(m.unixSeconds);
            struct tm expected {};
            ASSERT_NE(nullptr, ::localtime_r(&seconds, &expected));
            struct tm actual {};
            // actual is reused for both conversions, so each call must write every field that
            // SameFields compares.
            ASSERT_TRUE(yxcDateTimeUtil::TimeTToStandardTM(seconds, actual, yxDATETIME_LOCAL));
            EXPECT_TRUE(SameFields(expected, actual)) << m.unixSeconds;

            struct tm utcExpected {};
            ASSERT_NE(nullptr, ::gmtime_r(&seconds, &utcExpected));
            ASSERT_TRUE(yxcDateTimeUtil::TimeTToStandardTM(seconds, actual, yxDATETIME_UTC));
            EXPECT_TRUE(SameFields(utcExpected, actual)) << m.unixSeconds;
        }

        // year-1900, month 0-11, day, hour, minute, second: plain times, the 2021 gap and overlap
        // in the Eastern zone, and fields mktime must carry over.
        const int records[][6] = {
            {121, 10, 8, 15, 30, 0},    {121, 2, 14, 2, 30, 0}, {121, 10, 7, 1, 30, 0},
            {121, 6, 1, 12, 0, 0},      {70, 0, 1, 9, 0, 0},    {121, 0, 32, 25, 61, 0},
            {1100, 11, 31, 23, 59, 59},
        };
        // {121, 0, 32, 25, 61, 0} is 32 January at 25:61, which normalises to 2 February 02:01.
        // {1100, 11, 31, 23, 59, 59} is the last second of 3000.
        for (const auto& r : records) {
            struct tm expected {};
            expected.tm_year = r[0];
            expected.tm_mon = r[1];
            expected.tm_mday = r[2];
            expected.tm_hour = r[3];
            expected.tm_min = r[4];
            expected.tm_sec = r[5];
            // tm_isdst -1 lets mktime choose daylight saving itself, which decides the gap and
            // overlap records.
            expected.tm_isdst = -1;
            // Three copies of one record, so mktime, the local path and the UTC path each start
            // from the same unnormalised fields.
            struct tm actual = expected;
            struct tm utcRecord = expected;
            const time_t wanted = ::mktime(&expected);
            time_t seconds = 0;
            ASSERT_TRUE(yxcDateTimeUtil::StandardTMToTimeT(actual, seconds, yxDATETIME_LOCAL));
            EXPECT_EQ(wanted, seconds);
            // The local path must also rewrite the record in place just as mktime does, including
            // the normalised fields and the DST flag.
            EXPECT_TRUE(SameFields(expected, actual)) << "normalised like mktime";

            struct tm timegmRecord = utcRecord;
            ASSERT_TRUE(yxcDateTimeUtil::StandardTMToTimeT(utcRecord, seconds, yxDATETIME_UTC));
            // timegm gets its own copy because it normalises its argument too.
            EXPECT_EQ(::timegm(&timegmRecord), seconds);
        }
    }
}

TEST(DateTimeUtil, SystemTimeRecordsConvertBothWays)
{
    // This zone is nine hours east of UTC all year, as the unixSeconds - 9 * 3600 check on every
    // row relies on.
    TzGuard tz(kTzKst);
    // A marker in wDayOfWeek and wMilliseconds shows whether the conversions touch those fields.
    const uint16_t keep = 0xBEEF;
    for (const Moment& m : kMoments) {
        // Field order: year, month, day of week, day, hour, minute, second, milliseconds, as the
        // back-conversion checks confirm.
        yxsSYSTEMTIME fields = {static_cast<uint16_t>(m.year),
                                static_cast<uint16_t>(m.month),
                                keep,
                                static_cast<uint16_t>(m.day),
                                static_cast<uint16_t>(m.hour),
                                static_cast<uint16_t>(m.minute),
                                static_cast<uint16_t>(m.second),
                                keep};
        // seconds starts at 1 so an unwritten output cannot pass for the epoch row.
        time_t seconds = 1;
        ASSERT_TRUE(yxcDateTimeUtil::SystemTimeToTimeT(fields, seconds, yxDATETIME_UTC));
        EXPECT_EQ(m.unixSeconds, static_cast<int64_t>(seconds));
        ASSERT_TRUE(yxcDateTimeUtil::SystemTimeToTimeT(fields, seconds, yxDATETIME_LOCAL));
        EXPECT_EQ(m.unixSeconds - 9 * 3600, static_cast<int64_t>(seconds));

        // Back in local time: the same fields, weekday and milliseconds never written.
        yxsSYSTEMTIME back = {0, 0, keep, 0, 0, 0, 0, keep};
        ASSERT_TRUE(yxcDateTimeUtil::TimeTToSystemTime(seconds, back, yxDATETIME_LOCAL));
        EXPECT_EQ(fields.wYear, back.wYear);
        EXPECT_EQ(fields.wMonth, back.wMonth);
        EXPECT_EQ(fields.wDay, back.wDay);
        EXPECT_EQ(fields.wHour, back.wHour);
        EXPECT_EQ(fields.wMinute, back.wMinute);
        EXPECT_EQ(fields.wSecond, back.wSecond);
        EXPECT_EQ(keep, back.wDayOfWeek);
        EXPECT_EQ(keep, back.wMilliseconds);
    }

    // timegm answers -1 for the last second of 1969, which reads as a failure; the output was
    // reset to 0 first.
    yxsSYSTEMTIME lastOf1969 = {1969, 12, 0, 31, 23, 59, 59, 0};
    time_t seconds = 77;
    EXPECT_FALSE(yxcDateTimeUtil::SystemTimeToTimeT(lastOf1969, seconds, yxDATETIME_UTC));
    EXPECT_EQ(0, seconds);
}

TEST(DateTimeUtil, FailuresLeaveOutputsUntouched)
{
    // A year beyond what tm can hold.
    const time_t huge = std::numeric_limits<time_t>::max();
    struct tm record = Filled(0x33);
    const struct tm before = record;
    // Both clocks fail alike, and neither writes a byte of the record.
    EXPECT_FALSE(yxcDateTimeUtil::TimeTToStandardTM(huge, record, yxDATETIME_UTC));
    EXPECT_FALSE(yxcDateTimeUtil::TimeTToStandardTM(huge, record, yxDATETIME_LOCAL));
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record)));
    // Each field holds a distinct number, so a partial write would show.
    yxsSYSTEMTIME fields = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(yxcDateTimeUtil::TimeTToSystemTime(huge, fields, yxDATETIME_UTC));
    EXPECT_EQ(1, fields.wYear);
    EXPECT_EQ(6, fields.wMinute);

    // A kind that is neither clock converts nothing and says so.
    const auto other = static_cast<yxeDateTimeKind>(7);
    EXPECT_FALSE(yxcDateTimeUtil::TimeTToStandardTM(0, record, other));
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record)));
    // standard holds a valid 1 January 2021 record, so the false comes from the kind and not from
    // the fields.
    struct tm standard {};
    standard.tm_year = 121;
    standard.tm_mday = 1;
    time_t seconds = 42;
    EXPECT_FALSE(yxcDateTimeUtil::StandardTMToTimeT(standard, seconds, other));
    EXPECT_EQ(42, seconds);
    EXPECT_FALSE(yxcDateTimeUtil::TimeTToSystemTime(0, fields, other));
    EXPECT_EQ(1, fields.wYear);
}
