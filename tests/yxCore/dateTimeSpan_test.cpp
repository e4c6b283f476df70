// Time spans: parts of either sign, range, arithmetic and the length format.
#include <gtest/gtest.h>

#include "yxCore/yxcDateTimeSpan.h"

using namespace yx::cmn;

TEST(DateTimeSpan, PartsOfEitherSignSplitBack)
{
    struct Case {
        int32_t days, hours, minutes, seconds;
        double value;
        int32_t gotDays, gotHours, gotMinutes, gotSeconds;
        double totalHours, totalMinutes, totalSeconds;
    };
    // Each case gives the parts, the expected day value, the parts read back, and totals truncated
    // to whole units. Mixed signs are summed first and then split with one sign. 1 day less 1 hour
    // is 23/24 day, read back as 0 days 23 hours. -2 days plus 3 hours is -45 hours, read back as
    // -1 day -21 hours. The last case is the largest day count the range allows, and its totals
    // are exact in a double.
    const Case cases[] = {
        {1, 2, 3, 4, 1 + 7384 / 86400.0, 1, 2, 3, 4, 26, 1563, 93784},
        {-1, -2, -3, -4, -1 - 7384 / 86400.0, -1, -2, -3, -4, -26, -1563, -93784},
        {1, -1, 0, 0, 23 / 24.0, 0, 23, 0, 0, 23, 1380, 82800},
        {-2, 3, 0, 0, -2 + 3 / 24.0, -1, -21, 0, 0, -45, -2700, -162000},
        {0, 1, -30, 15, 1815 / 86400.0, 0, 0, 30, 15, 0, 30, 1815},
        {5, 23, 59, 59, 5 + 86399 / 86400.0, 5, 23, 59, 59, 143, 8639, 518399},
        {0, 0, 0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0},
        {3615897, 0, 0, 0, 3615897.0, 3615897, 0, 0, 0, 86781528, 5206891680, 312413500800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.days << " " << c.hours << ":" << c.minutes << ":" << c.seconds);
        const yxcDateTimeSpan span(c.days, c.hours, c.minutes, c.seconds);
        EXPECT_EQ(yxSPAN_VALID, span.GetStatus());
        // The span is a double count of days, so the 1e-12 tolerance covers the divisions by 86400
        // in the expected values.
        EXPECT_NEAR(c.value, span.GetSpan(), 1e-12);
        EXPECT_EQ(c.gotDays, span.GetDays());
        EXPECT_EQ(c.gotHours, span.GetHours());
        EXPECT_EQ(c.gotMinutes, span.GetMinutes());
        EXPECT_EQ(c.gotSeconds, span.GetSeconds());
        // GetTotalDays gives whole days only, so it equals GetDays rather than the fractional day
        // value.
        EXPECT_EQ(static_cast<double>(c.gotDays), span.GetTotalDays());
        EXPECT_EQ(c.totalHours, span.GetTotalHours());
        EXPECT_EQ(c.totalMinutes, span.GetTotalMinutes());
        EXPECT_EQ(c.totalSeconds, span.GetTotalSeconds());
    }
}

TEST(DateTimeSpan, OutOfRangePartsMakeAnInvalidZero)
{
    // An hour of magnitude 24, or a minute or second of magnitude 60, is rejected in either sign.
    const int32_t rejected[][4] = {
        {0, 24, 0, 0}, {0, -24, 0, 0}, {0, 0, 60, 0}, {0, 0, -60, 0}, {0, 0, 0, 60}, {0, 0, 0, -60},
    };
    for (const auto& r : rejected) {
        SCOPED_TRACE(::testing::Message() << r[0] << " " << r[1] << ":" << r[2] << ":" << r[3]);
        // Starting from a valid 2.5 shows that SetDateTimeSpan with bad parts also resets the
        // value to 0, not only the status.
        yxcDateTimeSpan span(2.5);
        span.SetDateTimeSpan(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(yxSPAN_INVALID, span.GetStatus());
        EXPECT_EQ(0.0, span.GetSpan());
        EXPECT_EQ(yxSPAN_INVALID, yxcDateTimeSpan(r[0], r[1], r[2], r[3]).GetStatus());
    }
}

TEST(DateTimeSpan, PartsRoundToTheNearestSecondAwayFromZero)
{
    struct Case {
        double value;
        int32_t days, seconds; // seconds as GetTotalSeconds - days * 86400
    };
    // 0.99999999 days is 0.000864 seconds short of a day, so it rounds up to one whole day with no
    // seconds. 1.4 and 1.6 seconds round to 1 and 2, 0.4 to 0, and negative values mirror positive
    // ones.
    const Case cases[] = {
        {0.99999999, 1, 0},      {-0.99999999, -1, 0},  {1.4 / 86400.0, 0, 1},  {1.6 / 86400.0, 0, 2},
        {-1.6 / 86400.0, 0, -2}, {0.4 / 86400.0, 0, 0}, {-0.4 / 86400.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        yxcDateTimeSpan span;
        // A default span is invalid, so this assignment from a double is what makes it valid.
        span = c.value;
        EXPECT_EQ(yxSPAN_VALID, span.GetStatus());
        EXPECT_EQ(c.days, span.GetDays());
        EXPECT_EQ(static_cast<double>(c.days) * 86400 + c.seconds, span.GetTotalSeconds());
    }
}

TEST(DateTimeSpan, ArithmeticKeepsStatusAndRange)
{
    // The default span is the invalid operand used throughout this test.
    const yxcDateTimeSpan invalid;
    EXPECT_EQ(yxSPAN_INVALID, invalid.GetStatus());
    EXPECT_EQ(0.0, invalid.GetSpan());

    const yxcDateTimeSpan a(1.5);
    const yxcDateTimeSpan b(2.25);
    const yxcDateTimeSpan difference = a - b;
    EXPECT_EQ(yxSPAN_VALID, difference.GetStatus());
    // 1.5 - 2.25 = -0.75 is exact in binary, so exact equality holds here.
    EXPECT_EQ(-0.75, difference.GetSpan());
    EXPECT_EQ(3.75, (a + b).GetSpan());

    // An invalid operand on either side, whatever its value.
    yxcDateTimeSpan marked(4.0);
    marked.SetStatus(yxSPAN_INVALID);
    // Addition and subtraction, with the invalid operand on either side, must all give the same
    // invalid zero.
    for (const yxcDateTimeSpan& result : {invalid + a, a + invalid, a - marked, marked - a}) {
        EXPECT_EQ(yxSPAN_INVALID, result.GetStatus());
        EXPECT_EQ(0.0, result.GetSpan());
    }

    // The range ends are inside; one more day is not, on either side.
    EXPECT_EQ(yxSPAN_VALID, (yxcDateTimeSpan(3615896.0) + yxcDateTimeSpan(1.0)).GetStatus());
    EXPECT_EQ(yxSPAN_INVALID, (yxcDateTimeSpan(3615897.0) + yxcDateTimeSpan(1.0)).GetStatus());
    EXPECT_EQ(yxSPAN_VALID, (yxcDateTimeSpan(-3615896.0) - yxcDateTimeSpan(1.0)).GetStatus());
    EXPECT_EQ(yxSPAN_INVALID, (yxcDateTimeSpan(-3615897.0) - yxcDateTimeSpan(1.0)).GetStatus());

    yxcDateTimeSpan running(1.0);
    // 12 hours is half a day, so 1.0 becomes 1.5, and taking 3.0 away leaves -1.5.
    running += yxcDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(1.5, running.GetSpan());
    running -= yxcDateTimeSpan(3.0);
    EXPECT_EQ(-1.5, running.GetSpan());
    EXPECT_EQ(yxSPAN_VALID, running.GetStatus());
    // Compound assignment with an invalid operand invalidates and zeroes the left side, as + does.
    running += invalid;
    EXPECT_EQ(yxSPAN_INVALID, running.GetStatus());
    EXPECT_EQ(0.0, running.GetSpan());

    // CheckRange only ever invalidates; SetSpan leaves the status alone.
    yxcDateTimeSpan outside(5000000.0);
    // Construction from a double does not check the range: 5000000 days is outside it, yet the
    // span starts valid.
    EXPECT_EQ(yxSPAN_VALID, outside.GetStatus());
    outside.CheckRange();
    EXPECT_EQ(yxSPAN_INVALID, outside.GetStatus());
    // The value 1.0 is back in range, but the span stays invalid; CheckRange cannot undo an
    // earlier invalidation.
    outside.SetSpan(1.0);
    outside.CheckRange();
    EXPECT_EQ(yxSPAN_INVALID, outside.GetStatus());

    yxcDateTimeSpan copy(b);
    // Copy assignment takes both value and status from the source, even an invalid source holding
    // 4.0.
    copy = marked;
    EXPECT_EQ(4.0, copy.GetSpan());
    EXPECT_EQ(yxSPAN_INVALID, copy.GetStatus());
}

TEST(DateTimeSpan, FormatWritesTheLength)
{
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // 7384 seconds is 2 × 3600 + 3 × 60 + 4.
    const double oneDayTwoHours = 1 + 7384 / 86400.0; // 1 day 02:03:04
    // Days print with at least two digits and more as needed (400, 3615897), and a minus sign
    // comes before the days. 400.75 days is 400 days and 0.75 × 24 = 18 hours. Only %d, %H, %M and
    // %S are accepted. Any other specifier, %%, a trailing lone %, or no specifier at all gives an
    // empty string rather than partial text.
    const Case cases[] = {
        {oneDayTwoHours, "%d %H:%M:%S", "01 02:03:04"},
        {-oneDayTwoHours, "%d %H:%M:%S", "-01 02:03:04"},
        {oneDayTwoHours, "%H hours", "02 hours"},
        {0.0, "%d %H:%M:%S", "00 00:00:00"},
        {-0.4 / 86400.0, "%S", "00"}, // rounds to zero: no sign
        {400.75, "%d days %H h", "400 days 18 h"},
        {-3615897.0, "%d", "-3615897"},
        // Calendar specifiers mean nothing for a length.
        {oneDayTwoHours, "%Y", ""},
        {oneDayTwoHours, "%d %B", ""},
        {oneDayTwoHours, "%#c", ""},
        {oneDayTwoHours, "%A", ""},
        {oneDayTwoHours, "%m", ""},
        // The date-time format check applies.
        {oneDayTwoHours, "%y", ""},
        {oneDayTwoHours, "100%%", ""},
        {oneDayTwoHours, "plain", ""},
        {oneDayTwoHours, "%d%", ""},
        {oneDayTwoHours, "", ""},
        // Longer than the 127 bytes that fit.
        {oneDayTwoHours,
         "%d "
         ".................................................................................................."
         "..............................",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " '" << c.format << "'");
        EXPECT_EQ(c.expected, yxcDateTimeSpan(c.value).Format(c.format));
    }
    // A null format, an invalid default span and an out-of-range span all print as empty.
    EXPECT_EQ("", yxcDateTimeSpan(oneDayTwoHours).Format(nullptr));
    EXPECT_EQ("", yxcDateTimeSpan().Format("%d"));
    EXPECT_EQ("", yxcDateTimeSpan(4000000.0).Format("%d"));
}
