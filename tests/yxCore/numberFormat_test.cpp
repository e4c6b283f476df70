/*
 * Pins how yxcStringUtil::ToyxString writes numbers. Integers of every width come out in plain
 * decimal, including each type's minimum and maximum. Doubles must match the C "%g" form, which
 * uses six significant digits and switches to an exponent when the exponent is below -4 or at
 * least 6. The loop compares against snprintf at run time, so signed zero, subnormals, the largest
 * double and infinity follow the C library. The last test parses the text back in decimal to check
 * that writing and reading agree at the extremes.
 */
#include "yxCore/yxcStringUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace {

TEST(NumberFormat, IntegersInDecimal)
{
    EXPECT_EQ(yxcStringUtil::ToyxString(int32_t(-5)), "-5");
    EXPECT_EQ(yxcStringUtil::ToyxString(int32_t(0)), "0");
    EXPECT_EQ(yxcStringUtil::ToyxString(int16_t(INT16_MIN)), "-32768");
    EXPECT_EQ(yxcStringUtil::ToyxString(uint16_t(65535)), "65535");
    EXPECT_EQ(yxcStringUtil::ToyxString(int32_t(INT32_MIN)), "-2147483648");
    EXPECT_EQ(yxcStringUtil::ToyxString(uint32_t(UINT32_MAX)), "4294967295");
    EXPECT_EQ(yxcStringUtil::ToyxString(int64_t(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(yxcStringUtil::ToyxString(uint64_t(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(yxcStringUtil::ToyxString(uint32_t(1234567)), "1234567");
}

TEST(NumberFormat, DoublesInGeneralNotationLikePrintfG)
{
    EXPECT_EQ(yxcStringUtil::ToyxString(0.1), "0.1");
    EXPECT_EQ(yxcStringUtil::ToyxString(100.0), "100");
    // Seven digits exceed the six that %g keeps, so 1234567 rounds to 1.23457 and, with exponent
    // 6, takes the exponent form.
    EXPECT_EQ(yxcStringUtil::ToyxString(1234567.0), "1.23457e+06");
    // The exponent -5 is below -4, so the exponent form is used even though the number is short.
    EXPECT_EQ(yxcStringUtil::ToyxString(0.00001), "1e-05");
    const double values[] = {0.0,
                             -0.0,
                             1.5,
                             -2.25,
                             123456.0,
                             999999.5,
                             1e100,
                             5e-324,
                             3.14159265358979,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity()};
    for (double v : values) {
        char expected[64];
        // The expected text comes from the C library itself, so the test follows its rounding and
        // its spelling of special values.
        std::snprintf(expected, sizeof expected, "%g", v);
        EXPECT_EQ(yxcStringUtil::ToyxString(v), expected);
    }
}

TEST(NumberFormat, RoundTripsThroughParsing)
{
    // The two ends of int64_t check that the parse side accepts every value the format side can
    // write, including the minus sign on INT64_MIN.
    for (int64_t v : {INT64_MIN, int64_t(-1), int64_t(0), int64_t(42), INT64_MAX}) {
        EXPECT_EQ(yxcStringUtil::ToyxInt64(yxcStringUtil::ToyxString(v), yx::cmn::yxNUMBASE_DEC), v);
    }
    for (uint16_t v : {uint16_t(0), uint16_t(1), uint16_t(65535)}) {
        EXPECT_EQ(yxcStringUtil::ToyxUInt16(yxcStringUtil::ToyxString(v), yx::cmn::yxNUMBASE_DEC), v);
    }
}

} // namespace
