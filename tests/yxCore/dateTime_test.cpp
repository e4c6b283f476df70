// Date-time values: construction, fields in both clocks, comparison by instant, spans, format
// and the fixed-position text reader. Zones are POSIX TZ strings set per test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

#include "yxCore/yxcDateTime.h"
#include "yxTestTzGuard.h"

using namespace yx::cmn;

namespace {

// 2021-11-08 15:30:00 as a date value and as UTC seconds (Python: calendar.timegm).
constexpr double kNov8At1530 = 44508.0 + 55800.0 / 86400.0;
constexpr time_t kNov8At1530Utc = 1636385400;

// Splits a 64-bit file-time count into the two 32-bit halves the initialiser takes, low half
// first.
yxsFILETIME FileTimeOf(uint64_t count)
{
    return yxsFILETIME{static_cast<uint32_t>(count & 0xFFFFFFFFu), static_cast<uint32_t>(count >> 32)};
}

// Getters of both clocks against glibc's fields of the same seconds.
void ExpectFields(const yxcDateTime& value, const struct tm& own, const struct tm& utc)
{
    // own is the C record for the value's own clock. The getters are 1-based where the C fields
    // are 0-based, except the day of year, which matches tm_yday directly.
    EXPECT_EQ(own.tm_year + 1900, value.GetYear());
    EXPECT_EQ(own.tm_mon + 1, value.GetMonth());
    EXPECT_EQ(own.tm_mday, value.GetDay());
    EXPECT_EQ(own.tm_hour, value.GetHour());
    EXPECT_EQ(own.tm_min, value.GetMinute());
    EXPECT_EQ(own.tm_sec, value.GetSecond());
    EXPECT_EQ(own.tm_wday + 1, value.GetDayOfWeek());
    EXPECT_EQ(own.tm_yday, value.GetDayOfYear());
    EXPECT_EQ(utc.tm_year + 1900, value.GetYear_UTC());
    EXPECT_EQ(utc.tm_mon + 1, value.GetMonth_UTC());
    EXPECT_EQ(utc.tm_mday, value.GetDay_UTC());
    EXPECT_EQ(utc.tm_hour, value.GetHour_UTC());
    EXPECT_EQ(utc.tm_min, value.GetMinute_UTC());
    EXPECT_EQ(utc.tm_sec, value.GetSecond_UTC());
    EXPECT_EQ(utc.tm_wday + 1, value.GetDayOfWeek_UTC());
    EXPECT_EQ(utc.tm_yday, value.GetDayOfYear_UTC());
}

} // namespace

TEST(DateTime, FromSecondsMatchesGlibcInEachZone)
{
    // Spread over 1970-3000 (Python-checked in the calendar tests), with daylight-saving moments.
    const time_t stamps[] = {0,           43200,       31535999,    951782400,  978307199,  1615705200,
                             1615708800,  1636257599,  1636268400,  1636385400, 2147483648, 4107542400,
                             13574608230, 19980368321, 28708562680, 32535215999};
    // The same stamps run under each of three zones, one of them with daylight saving.
    for (const char* zone : {kTzUtc, kTzKst, kTzEastern}) {
        TzGuard tz(zone);
        for (time_t stamp : stamps) {
            SCOPED_TRACE(::testing::Message() << zone << " " << stamp);
            struct tm local {};
            struct tm utc {};
            ASSERT_NE(nullptr, ::localtime_r(&stamp, &local));
            ASSERT_NE(nullptr, ::gmtime_r(&stamp, &utc));

            // A UTC value's own fields are the UTC fields, so the UTC record is passed for both.
            const yxcDateTime asUtc(stamp, yxDATETIME_UTC);
            ASSERT_EQ(yxDATETIME_VALID, asUtc.GetStatus());
            ExpectFields(asUtc, utc, utc);

            const yxcDateTime asLocal(stamp, yxDATETIME_LOCAL);
            // A stamp inside the UTC range can fall outside it on the local clock. Second 0 west
            // of UTC is still 1969, and 32535215999 east of UTC is already 3001.
            if (local.tm_year < 70 || local.tm_year > 1100) {
                // Before 1970 or after 3000 on the local clock: out of the calendar.
                EXPECT_EQ(yxDATETIME_INVALID, asLocal.GetStatus());
                EXPECT_EQ(0.0, asLocal.GetDate());
                continue;
            }
            ASSERT_EQ(yxDATETIME_VALID, asLocal.GetStatus());
            ExpectFields(asLocal, local, utc);
            // Equality is by instant, so the local and UTC values of one stamp compare equal
            // despite different stored dates.
            EXPECT_TRUE(asLocal == asUtc);

            // The file time of the same moment gives the same value.
            const uint64_t count = static_cast<uint64_t>(stamp) * 10000000u + 116444736000000000u;
            // 116444736000000000 is the count this conversion treats as Unix second 0, counting
            // ten-millionths of a second, so a stamp's count is stamp × 10^7 plus that offset.
            const yxcDateTime fromFile(FileTimeOf(count), yxDATETIME_LOCAL);
            EXPECT_EQ(asLocal.GetDate(), fromFile.GetDate());
            EXPECT_EQ(yxDATETIME_VALID, fromFile.GetStatus());
        }
    }
}

TEST(DateTime, ConstructionRejectsWhatIsNoDate)
{
    TzGuard tz(kTzEastern);
    // In November the Eastern zone is five hours behind UTC, so 15:30 local is 20:30 UTC.
    const yxcDateTime fields(2021, 11, 8, 15, 30, 0, yxDATETIME_LOCAL);
    EXPECT_EQ(yxDATETIME_VALID, fields.GetStatus());
    // Built from fields, the value stores those local calendar fields as its date, not the UTC
    // instant.
    EXPECT_DOUBLE_EQ(kNov8At1530, fields.GetDate());
    EXPECT_EQ(15, fields.GetHour());
    // Monday is 2 with Sunday as 1. 8 November 2021 is the 312th day, and the day of year is
    // 0-based, so 311.
    EXPECT_EQ(2, fields.GetDayOfWeek());
    EXPECT_EQ(311, fields.GetDayOfYear());
    EXPECT_EQ(20, fields.GetHour_UTC());

    // Each invalid value reads 0 from the field getters and -1 from both day-of-year getters;
    // those are the values to test for.
    for (const yxcDateTime& bad :
         {yxcDateTime(2021, 2, 29, 0, 0, 0, yxDATETIME_LOCAL),
          yxcDateTime(1969, 12, 31, 0, 0, 0, yxDATETIME_UTC),
          yxcDateTime(3001, 1, 1, 0, 0, 0, yxDATETIME_UTC),
          yxcDateTime(static_cast<time_t>(-1), yxDATETIME_UTC),
          yxcDateTime(static_cast<time_t>(32535216000), yxDATETIME_UTC), // 3001-01-01
          yxcDateTime(static_cast<time_t>(0), yxDATETIME_LOCAL),         // 1969 here
          yxcDateTime(FileTimeOf(116444736000000000u - 10000000u), yxDATETIME_UTC)}) {
        EXPECT_EQ(yxDATETIME_INVALID, bad.GetStatus());
        EXPECT_EQ(0.0, bad.GetDate());
        EXPECT_EQ(0, bad.GetYear());
        EXPECT_EQ(0, bad.GetHour_UTC());
        EXPECT_EQ(-1, bad.GetDayOfYear());
        EXPECT_EQ(-1, bad.GetDayOfYear_UTC());
    }

    // Half a second before 1970 truncates toward zero to 1970-01-01 00:00:00.
    const yxcDateTime halfBefore(FileTimeOf(116444736000000000u - 5000000u), yxDATETIME_UTC);
    EXPECT_EQ(yxDATETIME_VALID, halfBefore.GetStatus());
    EXPECT_EQ(25569.0, halfBefore.GetDate());
    // A file time with its high half set: 2021-11-08 15:30:00 UTC.
    const yxcDateTime fromFile(FileTimeOf(132808590000000000u), yxDATETIME_UTC);
    // 1636385400 × 10^7 + 116444736000000000 = 132808590000000000, so this is kNov8At1530Utc as a
    // file time.
    EXPECT_DOUBLE_EQ(kNov8At1530, fromFile.GetDate());

    // The default is an invalid local value; a raw date is taken as it stands.
    const yxcDateTime empty;
    EXPECT_EQ(yxDATETIME_INVALID, empty.GetStatus());
    EXPECT_TRUE(empty.IsLocalTime());
    EXPECT_FALSE(empty.IsUTCTime());
    // A raw double is not range-checked when constructed. 0.0 stays valid although the getters
    // answer 0 for it, until CheckRange marks it invalid.
    yxcDateTime raw(0.0, yxDATETIME_LOCAL);
    EXPECT_EQ(yxDATETIME_VALID, raw.GetStatus());
    EXPECT_EQ(0, raw.GetYear()); // out of range for the getters
    raw.CheckRange();
    EXPECT_EQ(yxDATETIME_INVALID, raw.GetStatus());
    // 402134.0 is exactly 3001-01-01 00:00, the inclusive end of the range, so CheckRange keeps it
    // valid.
    yxcDateTime top(402134.0, yxDATETIME_UTC);
    top.CheckRange();
    EXPECT_EQ(yxDATETIME_VALID, top.GetStatus());
    EXPECT_EQ(3001, top.GetYear());

    // A kind that is neither clock cannot be converted.
    const yxcDateTime other(kNov8At1530Utc, static_cast<yxeDateTimeKind>(5));
    // With an unknown kind the conversion fails, and the value answers false to both kind queries.
    EXPECT_EQ(yxDATETIME_INVALID, other.GetStatus());
    EXPECT_FALSE(other.IsLocalTime());
    EXPECT_FALSE(other.IsUTCTime());
}

TEST(DateTime, DaylightSavingFieldsComeBackThroughTheClock)
{
    TzGuard tz(kTzEastern);
    struct Case {
        uint32_t month, day, hour, minute;
        int32_t hour_, hourUtc;
    };
    // hour_ is the local hour after mktime's adjustment, and hourUtc the UTC hour. July is four
    // hours behind UTC and January five. 02:30 on 14 March does not exist and comes back as 03:30,
    // which is 07:30 UTC.
    const Case cases[] = {
        {7, 1, 12, 0, 12, 16},  // summer time
        {1, 15, 12, 0, 12, 17}, // winter time
        {3, 14, 2, 30, 3, 7},   // in the gap: moved forward by the hour
        {11, 7, 1, 30, 1, 5},   // in the overlap: whichever instant mktime picks, checked above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.month << "-" << c.day << " " << c.hour << ":" << c.minute);
        const yxcDateTime value(2021, c.month, c.day, c.hour, c.minute, 0, yxDATETIME_LOCAL);
        struct tm record {};
        record.tm_year = 121;
        record.tm_mon = static_cast<int>(c.month) - 1;
        record.tm_mday = static_cast<int>(c.day);
        record.tm_hour = static_cast<int>(c.hour);
        record.tm_min = static_cast<int>(c.minute);
        record.tm_isdst = -1;
        // The reference instant comes from mktime on the same fields, so the getters are checked
        // against glibc's own resolution of the gap and overlap.
        const time_t instant = ::mktime(&record);
        struct tm utc {};
        ASSERT_NE(nullptr, ::gmtime_r(&instant, &utc));
        EXPECT_EQ(record.tm_hour, value.GetHour());
        EXPECT_EQ(utc.tm_hour, value.GetHour_UTC());
        EXPECT_EQ(c.hour_, value.GetHour());
        if (c.month != 11) { // the overlap's choice is glibc's, checked above
            EXPECT_EQ(c.hourUtc, value.GetHour_UTC());
        }
    }
    // The second 01:30 of the overlap (EST) keeps only its fields; which of the two instants they
    // read back as is mktime's choice (glibc's depends on its previous call).
    const time_t secondPass = 1636266600; // 2021-11-07 06:30 UTC
    const yxcDateTime ambiguous(secondPass, yxDATETIME_LOCAL);
    EXPECT_EQ(1, ambiguous.GetHour());
    EXPECT_EQ(30, ambiguous.GetMinute());
    const int32_t utcHour = ambiguous.GetHour_UTC();
    // 05:30 UTC is the daylight-time reading of 01:30, and 06:30 UTC the standard-time one.
    EXPECT_TRUE(utcHour == 5 || utcHour == 6) << utcHour;

    const yxcDateTime summer(2021, 7, 1, 12, 0, 0, yxDATETIME_LOCAL);
    // Format prints the stored local fields, and Format_UTC the same instant in UTC: 12:00 in July
    // is 16:00 UTC.
    EXPECT_EQ("12", summer.Format("%H"));
    EXPECT_EQ("16", summer.Format_UTC("%H"));

    // Adding a day moves the fields: same clock time across the spring change, 23 hours later.
    const yxcDateTime before(2021, 3, 13, 12, 0, 0, yxDATETIME_LOCAL);
    // Adding a day adds to the stored fields: noon on 13 March becomes noon on 14 March. That is
    // 16:00 UTC after the change against 17:00 before it.
    const yxcDateTime after = before + yxcDateTimeSpan(1.0);
    EXPECT_EQ(12, after.GetHour());
    EXPECT_EQ(14, after.GetDay());
    EXPECT_EQ(16, after.GetHour_UTC());
    EXPECT_EQ(17, before.GetHour_UTC());
}

TEST(DateTime, LocalAndUtcValuesCompareByInstant)
{
    TzGuard tz(kTzKst);
    // Seoul is nine hours ahead of UTC, so 09:00 there and 00:00 UTC are one instant with
    // different stored dates.
    const yxcDateTime seoul(2021, 11, 8, 9, 0, 0, yxDATETIME_LOCAL);
    const yxcDateTime utc(2021, 11, 8, 0, 0, 0, yxDATETIME_UTC);
    EXPECT_EQ(0, seoul.GetHour_UTC());
    EXPECT_EQ(8, seoul.GetDay_UTC());
    EXPECT_NE(seoul.GetDate(), utc.GetDate());
    // Subtraction works on stored dates, not instants: the nine hours between the stored fields
    // are 0.375 day, although the instants are equal.
    EXPECT_DOUBLE_EQ(0.375, (seoul - utc).GetSpan());
    EXPECT_EQ(yxSPAN_VALID, (seoul - utc).GetStatus());

    struct Case {
        yxcDateTime first, second;
        int order; // -1, 0, 1
    };
    // The last case compares 3000-12-31 23:59:59 UTC with 3001-01-01 00:00 in Seoul. The Seoul
    // value is 15:00 UTC on 31 December, so the UTC value is later.
    const Case cases[] = {
        {seoul, utc, 0},
        {utc, seoul, 0},
        {yxcDateTime(2021, 11, 8, 8, 59, 59, yxDATETIME_LOCAL), utc, -1},
        {yxcDateTime(2021, 11, 8, 9, 0, 1, yxDATETIME_LOCAL), utc, 1},
        {yxcDateTime(2021, 11, 8, 3, 0, 0, yxDATETIME_UTC), seoul, 1}, // earlier fields, later instant
        {yxcDateTime(1970, 1, 1, 0, 0, 0, yxDATETIME_UTC), yxcDateTime(1970, 1, 1, 9, 0, 0, yxDATETIME_LOCAL),
         0},
        {yxcDateTime(3000, 12, 31, 23, 59, 59, yxDATETIME_UTC), yxcDateTime(402134.0, yxDATETIME_LOCAL), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first.GetDate() << " vs " << c.second.GetDate());
        EXPECT_EQ(c.order == 0, c.first == c.second);
        EXPECT_EQ(c.order != 0, c.first != c.second);
        EXPECT_EQ(c.order < 0, c.first < c.second);
        EXPECT_EQ(c.order > 0, c.first > c.second);
        EXPECT_EQ(c.order <= 0, c.first <= c.second);
        EXPECT_EQ(c.order >= 0, c.first >= c.second);
    }

    // Out of the range on either side: every operator is false, != too. The status is not read.
    const yxcDateTime outside(25568.5, yxDATETIME_UTC);
    // 25568.5 is half a day before 1970-01-01, so all comparisons with it are false although its
    // status was never set invalid.
    for (const auto& pair : {std::make_pair(outside, utc), std::make_pair(utc, outside)}) {
        EXPECT_FALSE(pair.first == pair.second);
        EXPECT_FALSE(pair.first != pair.second);
        EXPECT_FALSE(pair.first < pair.second);
        EXPECT_FALSE(pair.first > pair.second);
        EXPECT_FALSE(pair.first <= pair.second);
        EXPECT_FALSE(pair.first >= pair.second);
    }
    yxcDateTime marked(seoul);
    marked.SetStatus(yxDATETIME_INVALID);
    // Equally, an invalid status does not stop comparison: the in-range date still equals the UTC
    // value.
    EXPECT_TRUE(marked == utc);
}

TEST(DateTime, SpansMoveTheValueWithinTheRange)
{
    TzGuard tz(kTzUtc);
    const yxcDateTime lastHour(3000, 12, 31, 23, 0, 0, yxDATETIME_UTC);
    // One day past 3000-12-31 23:00 leaves the range. The status turns invalid but the moved date
    // is kept, unlike with an invalid span.
    const yxcDateTime past = lastHour + yxcDateTimeSpan(1.0);
    EXPECT_EQ(yxDATETIME_INVALID, past.GetStatus());
    EXPECT_DOUBLE_EQ(402134.0 + 23.0 / 24.0, past.GetDate());
    EXPECT_TRUE(past.IsUTCTime());
    // One hour lands exactly on 3001-01-01 00:00, the inclusive end, so the value stays valid.
    const yxcDateTime edge = lastHour + yxcDateTimeSpan(0, 1, 0, 0);
    EXPECT_EQ(yxDATETIME_VALID, edge.GetStatus());
    EXPECT_EQ(3001, edge.GetYear());
    // One second before 1970-01-01 00:00 leaves the range at its lower end.
    const yxcDateTime early =
        yxcDateTime(1970, 1, 1, 0, 0, 0, yxDATETIME_LOCAL) - yxcDateTimeSpan(0, 0, 0, 1);
    EXPECT_EQ(yxDATETIME_INVALID, early.GetStatus());

    // Mixed-sign spans: 2 days less 3 hours.
    yxcDateTime moving(2021, 11, 8, 15, 30, 0, yxDATETIME_LOCAL);
    // 2 days less 3 hours is 45 hours, so 8 November 15:30 becomes 10 November 12:30.
    moving += yxcDateTimeSpan(2, -3, 0, 0);
    EXPECT_EQ(10, moving.GetDay());
    EXPECT_EQ(12, moving.GetHour());
    EXPECT_EQ(30, moving.GetMinute());
    // -1 day plus 30 minutes is -23.5 hours, and subtracting it moves 10 November 12:30 on to 11
    // November 12:00.
    moving -= yxcDateTimeSpan(-1, 0, 30, 0); // forward by 23.5 hours
    EXPECT_EQ(11, moving.GetDay());
    EXPECT_EQ(12, moving.GetHour());
    EXPECT_EQ(0, moving.GetMinute());

    // Invalid operands: an invalid value of date 0 with the value's kind, or an invalid span.
    const yxcDateTimeSpan invalidSpan;
    // An invalid span gives date 0 and an invalid status, but keeps the left value's UTC kind.
    const yxcDateTime fromInvalidSpan = lastHour + invalidSpan;
    EXPECT_EQ(yxDATETIME_INVALID, fromInvalidSpan.GetStatus());
    EXPECT_EQ(0.0, fromInvalidSpan.GetDate());
    EXPECT_TRUE(fromInvalidSpan.IsUTCTime());
    const yxcDateTime invalid(yxDATETIME_UTC);
    EXPECT_EQ(yxDATETIME_INVALID, (invalid - yxcDateTimeSpan(1.0)).GetStatus());
    // Subtracting two date-times gives a span, which is invalid if either value is.
    EXPECT_EQ(yxSPAN_INVALID, (invalid - lastHour).GetStatus());
    EXPECT_EQ(yxSPAN_INVALID, (lastHour - invalid).GetStatus());
    yxcDateTime assigned(lastHour);
    assigned += invalidSpan;
    EXPECT_EQ(yxDATETIME_INVALID, assigned.GetStatus());
    EXPECT_EQ(0.0, assigned.GetDate());

    // 2024 is a leap year, so from 28 February 12:00 to 1 March 00:00 includes 29 February: 1.5
    // days, or 36 hours.
    const yxcDateTimeSpan between =
        yxcDateTime(2024, 3, 1, 0, 0, 0, yxDATETIME_UTC) - yxcDateTime(2024, 2, 28, 12, 0, 0, yxDATETIME_UTC);
    EXPECT_DOUBLE_EQ(1.5, between.GetSpan());
    EXPECT_EQ(36, between.GetTotalHours());
}

TEST(DateTime, AssignmentAndSettersFollowTheirRules)
{
    TzGuard tz(kTzKst);
    yxcDateTime value(kNov8At1530, yxDATETIME_UTC);
    // Assigning seconds converts them to local fields and switches the kind to local; 15:30 UTC is
    // 00:30 the next day in Seoul.
    value = kNov8At1530Utc; // becomes local: 2021-11-09 00:30:00 in Seoul
    EXPECT_TRUE(value.IsLocalTime());
    EXPECT_EQ(yxDATETIME_VALID, value.GetStatus());
    EXPECT_EQ(9, value.GetDay());
    EXPECT_EQ(0, value.GetHour());
    EXPECT_EQ(15, value.GetHour_UTC());

    // Seconds that are a real moment but not within the local calendar keep the old date.
    const double kept = value.GetDate();
    // 3000-12-31 23:00 UTC is 3001-01-01 08:00 in Seoul, beyond the range, so the status turns
    // invalid and the old date is kept.
    value = static_cast<time_t>(32535216000 - 3600); // 3001-01-01 08:00 in Seoul
    EXPECT_EQ(yxDATETIME_INVALID, value.GetStatus());
    EXPECT_EQ(kept, value.GetDate());
    // Seconds that cannot be converted at all drop it.
    value = std::numeric_limits<time_t>::max();
    EXPECT_EQ(yxDATETIME_INVALID, value.GetStatus());
    EXPECT_EQ(0.0, value.GetDate());

    yxcDateTime utc(yxDATETIME_UTC);
    // Assigning a double keeps the UTC kind and makes the value valid.
    utc = 30000.5;
    EXPECT_EQ(yxDATETIME_VALID, utc.GetStatus());
    EXPECT_TRUE(utc.IsUTCTime());
    // A missing day keeps the previous date, 30000.5, and only sets the status invalid.
    utc.SetDateTime(2021, 2, 29, 0, 0, 0);
    EXPECT_EQ(yxDATETIME_INVALID, utc.GetStatus());
    EXPECT_EQ(30000.5, utc.GetDate());
    utc.SetDateTime(2021, 11, 8, 15, 30, 0);
    EXPECT_EQ(yxDATETIME_VALID, utc.GetStatus());
    EXPECT_DOUBLE_EQ(kNov8At1530, utc.GetDate());
    EXPECT_TRUE(utc.IsUTCTime());

    yxcDateTime copy(yxDATETIME_LOCAL);
    // Copy assignment takes the kind as well, so the local copy becomes UTC.
    copy = utc;
    EXPECT_EQ(utc.GetDate(), copy.GetDate());
    EXPECT_TRUE(copy.IsUTCTime());
    EXPECT_EQ(0, copy.GetMilSeconds());
    copy.SetKind(yxDATETIME_LOCAL);
    copy.SetDate(25569.0);
    EXPECT_EQ(1970, copy.GetYear());
    EXPECT_EQ(yxDATETIME_VALID, copy.GetStatus());

    const yxcDateTime now = yxcDateTime::GetCurrentTime();
    EXPECT_TRUE(now.IsLocalTime());
    EXPECT_EQ(yxDATETIME_VALID, now.GetStatus());
    // Both values are local, so their date difference is the time elapsed between the two
    // readings; a minute allows for it.
    const yxcDateTime reference(::time(nullptr), yxDATETIME_LOCAL);
    EXPECT_LT(std::fabs((reference - now).GetTotalSeconds()), 60.0);

    yxcDateTime untouched(kNov8At1530, yxDATETIME_UTC);
    // GetBootTime is expected to return false and leave the argument's date and kind unchanged.
    EXPECT_FALSE(yxcDateTime::GetBootTime(untouched));
    EXPECT_EQ(kNov8At1530, untouched.GetDate());
    EXPECT_TRUE(untouched.IsUTCTime());
}

TEST(DateTime, FormatAllowsItsSpecifiersOnly)
{
    TzGuard tz(kTzKst);
    const yxcDateTime local(2021, 11, 8, 15, 30, 0, yxDATETIME_LOCAL);
    const yxcDateTime utc(2021, 11, 8, 6, 30, 0, yxDATETIME_UTC); // the same moment
    struct Case {
        const char* format;
        const char* expected;
    };
    // Accepted: %Y, %m, %d, %H, %M, %S, %A, %B and %#c, with literal text between them. %y, %%,
    // %p, %#x, a lone %, or no specifier empty the whole result. Each %#c expands to 35 bytes:
    // four make 140 and fail, while three plus %B make 105 + 8 = 113 and fit.
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2021-11-08 15:30:00"},
        {"%#c", "Monday, November 08, 2021, 15:30:00"},
        {"%#c|%#c", "Monday, November 08, 2021, 15:30:00|Monday, November 08, 2021, 15:30:00"},
        {"at %H h", "at 15 h"},
        {"%A %B", "Monday November"},
        {"%S", "00"},
        {"", ""},
        {"%y", ""},
        {"100%%", ""},
        {"plain", ""},
        {"%", ""},
        {"%Y%", ""},
        {"%p %H", ""},
        {"%#x", ""},
        {"%#c%#c%#c%#c", ""}, // 140 bytes do not fit
        {"%#c%#c%#c%B", "Monday, November 08, 2021, 15:30:00Monday, November 08, 2021, 15:30:00"
                        "Monday, November 08, 2021, 15:30:00November"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.expected, local.Format(c.format));
        EXPECT_EQ(c.expected, utc.Format(c.format)); // Format prints local time whatever the kind
    }
    // Format_UTC prints the instant in UTC for either kind: 15:30 in Seoul is 06:30 UTC.
    EXPECT_EQ("2021-11-08 06:30:00", local.Format_UTC("%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ("2021-11-08 06:30:00", utc.Format_UTC("%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ("", local.Format(nullptr));
    EXPECT_EQ("", yxcDateTime(yxDATETIME_LOCAL).Format("%Y"));
    // An invalid value and an out-of-range date (402134.5 is noon on 3001-01-01) both format as
    // empty.
    EXPECT_EQ("", yxcDateTime(402134.5, yxDATETIME_LOCAL).Format("%Y"));
}

TEST(DateTime, TextReaderTakesFixedPositions)
{
    TzGuard tz(kTzUtc);
    struct Case {
        const char* text;
        bool result;
        yxeDateTimeStatus status;
        double date; // expected when the status is valid
    };
    // Fields sit at fixed offsets, and the separators between them are not checked. Texts of 16 or
    // 20 characters, or an empty text, return false. Text that parses to no valid date still
    // returns true, with an invalid status.
    const Case cases[] = {
        {"2021-11-08 15:30:00", true, yxDATETIME_VALID, kNov8At1530},
        {"2021/11/08T15.30.00", true, yxDATETIME_VALID, kNov8At1530},
        {"2021-11-08 15:30:0x", true, yxDATETIME_VALID, kNov8At1530}, // not a number reads as 0
        {"2021-13-08 15:30:00", true, yxDATETIME_INVALID, 0},
        {"2021-02-29 00:00:00", true, yxDATETIME_INVALID, 0},
        {"1969-12-31 23:59:59", true, yxDATETIME_INVALID, 0},
        {"3000-12-31 23:59:59", true, yxDATETIME_VALID, 402133.0 + 86399.0 / 86400.0},
        {"2021-11-08 15:30", false, yxDATETIME_VALID, 0},
        {"2021-11-08 15:30:000", false, yxDATETIME_VALID, 0},
        {"", false, yxDATETIME_VALID, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The member and the utility reader must behave identically on every case.
        for (bool throughUtil : {false, true}) {
            // A valid UTC starting value at 30000.25 shows that the kind never changes, and what a
            // false or invalid result leaves behind.
            yxcDateTime value(30000.25, yxDATETIME_UTC);
            const bool result = throughUtil ? yxcDateTimeUtil::StringToDateTime(c.text, value)
                                            : yxcDateTime::StringToDateTime(c.text, value);
            EXPECT_EQ(c.result, result);
            EXPECT_TRUE(value.IsUTCTime());
            if (!c.result) {
                EXPECT_EQ(30000.25, value.GetDate());
                EXPECT_EQ(yxDATETIME_VALID, value.GetStatus());
                continue;
            }
            EXPECT_EQ(c.status, value.GetStatus());
            // An invalid result keeps the earlier date 30000.25 rather than zeroing it.
            EXPECT_DOUBLE_EQ(c.status == yxDATETIME_VALID ? c.date : 30000.25, value.GetDate());
        }
    }
}
