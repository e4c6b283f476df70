/*
 * Pins the parse members ToyxInt16 through ToyxFloat. The whole text must be read, leading
 * whitespace is allowed, and both failure and overflow give zero. A negative value within range
 * wraps for unsigned types, as stream extraction does. Binary and the AUTO prefixes are read by
 * the members themselves, which throw std::invalid_argument on a bad character, and floating point
 * ignores the base. The last test compares each member in octal, decimal and hex with
 * std::istringstream over one shared list of inputs. streamReference sets the rule used there:
 * empty text, a failed extraction or leftover characters all give zero.
 */
#include "yxCore/yxcStringUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace yx::cmn;

namespace {

TEST(NumberParse, DocumentedCases)
{
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("1234", yxNUMBASE_DEC), 1234u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32(" 42", yxNUMBASE_DEC), 42u);
    // The trailing space is left unread, which counts as failure; streamReference gives the same
    // result through its in_avail check.
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("42 ", yxNUMBASE_DEC), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("4x2", yxNUMBASE_DEC), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("", yxNUMBASE_DEC), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("ff", yxNUMBASE_HEX), 255u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("0xff", yxNUMBASE_HEX), 255u);
    // Under AUTO a lower-case one-letter prefix x, b or o selects hex, binary or octal.
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("xff", yxNUMBASE_AUTO), 255u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("b101", yxNUMBASE_AUTO), 5u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("o17", yxNUMBASE_AUTO), 15u);
    // Without a prefix AUTO reads decimal (see "17" further down), so "0x10" stops at the x and
    // the leftover text makes the result 0.
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("0x10", yxNUMBASE_AUTO), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("78", yxNUMBASE_OCT), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt16("70000", yxNUMBASE_DEC), 0u);
    // A negative value inside the unsigned range is negated modulo 2^16: -1 becomes 65536 - 1 =
    // 65535.
    EXPECT_EQ(yxcStringUtil::ToyxUInt16("-1", yxNUMBASE_DEC), 65535u);
    EXPECT_EQ(yxcStringUtil::ToyxInt16("-1", yxNUMBASE_DEC), -1);
    EXPECT_EQ(yxcStringUtil::ToyxInt16("40000", yxNUMBASE_DEC), 0);
    EXPECT_EQ(yxcStringUtil::ToyxDouble("2.5", yxNUMBASE_DEC), 2.5);
    EXPECT_EQ(yxcStringUtil::ToyxFloat("1e3", yxNUMBASE_DEC), 1000.0f);
}

TEST(NumberParse, UnsignedNegationAndRange)
{
    // 65536 - 65535 = 1; once the magnitude passes 65535 the text is out of range and the result
    // is 0.
    EXPECT_EQ(yxcStringUtil::ToyxUInt16("-65535", yxNUMBASE_DEC), 1u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt16("-65536", yxNUMBASE_DEC), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt16("-70000", yxNUMBASE_DEC), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("-1", yxNUMBASE_DEC), 0xFFFFFFFFu);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("4294967296", yxNUMBASE_DEC), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt64("18446744073709551615", yxNUMBASE_DEC), UINT64_MAX);
    EXPECT_EQ(yxcStringUtil::ToyxUInt64("18446744073709551616", yxNUMBASE_DEC), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt64("-1", yxNUMBASE_DEC), UINT64_MAX);
    EXPECT_EQ(yxcStringUtil::ToyxInt32("-2147483648", yxNUMBASE_DEC), INT32_MIN);
    EXPECT_EQ(yxcStringUtil::ToyxInt32("2147483648", yxNUMBASE_DEC), 0);
    EXPECT_EQ(yxcStringUtil::ToyxInt64("-9223372036854775808", yxNUMBASE_DEC), INT64_MIN);
    EXPECT_EQ(yxcStringUtil::ToyxInt64("9223372036854775808", yxNUMBASE_DEC), 0);
    EXPECT_EQ(yxcStringUtil::ToyxInt16("-32768", yxNUMBASE_DEC), INT16_MIN);
    // Hex 7fff is 32767, which fits; 8000 is 32768, one past INT16_MAX, so it gives 0.
    EXPECT_EQ(yxcStringUtil::ToyxInt16("7fff", yxNUMBASE_HEX), INT16_MAX);
    EXPECT_EQ(yxcStringUtil::ToyxInt16("8000", yxNUMBASE_HEX), 0);
}

TEST(NumberParse, BinaryUsesTheTypesValueBits)
{
    // Each type reads as many binary digits as it has value bits: 16 for uint16_t, 15 for int16_t,
    // 53 for the mantissa of double and 24 for float, so a longer run of ones gives 2^n - 1.
    const std::string ones16(16, '1');
    EXPECT_EQ(yxcStringUtil::ToyxUInt16(ones16, yxNUMBASE_BIN), 65535u);
    EXPECT_EQ(yxcStringUtil::ToyxInt16(ones16, yxNUMBASE_BIN), 32767);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32(std::string(40, '1'), yxNUMBASE_BIN), 0xFFFFFFFFu);
    EXPECT_EQ(yxcStringUtil::ToyxInt32(std::string(40, '1'), yxNUMBASE_BIN), INT32_MAX);
    EXPECT_EQ(yxcStringUtil::ToyxUInt64(std::string(70, '1'), yxNUMBASE_BIN), UINT64_MAX);
    EXPECT_EQ(yxcStringUtil::ToyxInt64(std::string(70, '1'), yxNUMBASE_BIN), INT64_MAX);
    EXPECT_EQ(yxcStringUtil::ToyxDouble(std::string(60, '1'), yxNUMBASE_BIN), 9007199254740991.0);
    EXPECT_EQ(yxcStringUtil::ToyxFloat(std::string(30, '1'), yxNUMBASE_BIN), 16777215.0f);
    // The first digit is the most significant; digits past the type's width are dropped.
    EXPECT_EQ(yxcStringUtil::ToyxUInt16("10000000000000001111", yxNUMBASE_BIN), 0x8000u);
    // A leading zero is just a digit: 0101 is 4 + 1 = 5.
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("0101", yxNUMBASE_BIN), 5u);
    // A prefix with no digits after it reads nothing and gives 0.
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("b", yxNUMBASE_AUTO), 0u);
}

TEST(NumberParse, BinaryWithOtherCharactersThrows)
{
    // Unlike the other bases, a binary read throws instead of returning 0 when it meets a
    // character that is not a binary digit.
    EXPECT_THROW(yxcStringUtil::ToyxUInt32("102", yxNUMBASE_BIN), std::invalid_argument);
    EXPECT_THROW(yxcStringUtil::ToyxInt16(" 1", yxNUMBASE_BIN), std::invalid_argument);
    EXPECT_THROW(yxcStringUtil::ToyxUInt64("b12", yxNUMBASE_AUTO), std::invalid_argument);
    // A minus sign counts as a bad character in binary, for the floating types as well.
    EXPECT_THROW(yxcStringUtil::ToyxDouble("-1", yxNUMBASE_BIN), std::invalid_argument);
    // A bad character beyond the digits that are used still counts.
    EXPECT_THROW(yxcStringUtil::ToyxUInt16(std::string(16, '1') + "2", yxNUMBASE_BIN), std::invalid_argument);
}

TEST(NumberParse, AutoPrefixesAreLowerCaseOnly)
{
    // The prefix check is case-sensitive: "X1F" falls back to decimal and stops at X, but digits
    // after a lower-case x may be upper case, so x1F = 31.
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("X1F", yxNUMBASE_AUTO), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("x1F", yxNUMBASE_AUTO), 31u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("O17", yxNUMBASE_AUTO), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("B1", yxNUMBASE_AUTO), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("17", yxNUMBASE_AUTO), 17u);
    EXPECT_EQ(yxcStringUtil::ToyxInt32("-17", yxNUMBASE_AUTO), -17);
    // A bare "x" has no digits and gives 0, as the bare "b" does.
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("x", yxNUMBASE_AUTO), 0u);
}

TEST(NumberParse, FloatingPoint)
{
    EXPECT_EQ(yxcStringUtil::ToyxDouble(" -2.5e-3", yxNUMBASE_DEC), -2.5e-3);
    EXPECT_EQ(yxcStringUtil::ToyxDouble("2.5 ", yxNUMBASE_DEC), 0.0);
    // A value beyond the range of the type gives 0 rather than infinity; 1e39 is above the largest
    // float.
    EXPECT_EQ(yxcStringUtil::ToyxDouble("1e309", yxNUMBASE_DEC), 0.0);
    EXPECT_EQ(yxcStringUtil::ToyxFloat("1e39", yxNUMBASE_DEC), 0.0f);
    EXPECT_EQ(yxcStringUtil::ToyxDouble("abc", yxNUMBASE_DEC), 0.0);
    // The base field plays no part for floating point.
    EXPECT_EQ(yxcStringUtil::ToyxDouble("10", yxNUMBASE_HEX), 10.0);
    EXPECT_EQ(yxcStringUtil::ToyxDouble("10", yxNUMBASE_OCT), 10.0);
    // With AUTO the o prefix is dropped and the rest is still read as a decimal floating value.
    EXPECT_EQ(yxcStringUtil::ToyxFloat("o1.5", yxNUMBASE_AUTO), 1.5f);
}

TEST(NumberParse, UnknownBaseReadsNothing)
{
    // The cast gives a base value the members treat as unknown; both integer and floating members
    // then return zero.
    const auto bad = static_cast<yxeStringNumBase>(5);
    EXPECT_EQ(yxcStringUtil::ToyxUInt32("12", bad), 0u);
    EXPECT_EQ(yxcStringUtil::ToyxDouble("1.5", bad), 0.0);
}

// Independent reading of the same text with a plain stream, as the members promise.
template <typename T>
T streamReference(const std::string& text, std::ios_base::fmtflags field)
{
    // Empty text gives zero without reaching the stream.
    if (text.empty()) {
        return T(0);
    }
    std::istringstream in(text);
    // Setting through the basefield mask clears the other base bits, so only the chosen one of
    // oct, dec and hex is in force.
    in.setf(field, std::ios_base::basefield);
    T value{};
    if (!(in >> value)) {
        return T(0);
    }
    // Characters still buffered after the number, such as the space in "42 ", make the read count
    // as failed, which matches the members returning zero.
    return in.rdbuf()->in_avail() > 0 ? T(0) : value;
}

const std::vector<std::string>& streamInputs()
{
    // The inputs cover sign forms, each integer type's bounds and their neighbours, hex and octal
    // forms with and without a prefix, floating forms, special names and non-ASCII text, so every
    // member meets its limits in each base.
    static const std::vector<std::string> inputs = {
        "0",
        "1234",
        " 42",
        "\t\n42",
        "42 ",
        "4x2",
        "+7",
        "-7",
        "-0",
        "+",
        "-",
        " ",
        "--1",
        "+-1",
        "127",
        "128",
        "255",
        "256",
        "32767",
        "32768",
        "-32768",
        "-32769",
        "65535",
        "65536",
        "-65535",
        "-65536",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967295",
        "4294967296",
        "-4294967295",
        "-4294967296",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "-18446744073709551615",
        "99999999999999999999999",
        "ff",
        "FF",
        "0xff",
        "0XFF",
        "0x",
        "x1",
        "0x-1",
        "-0x1",
        "7fff",
        "8000",
        "ffff",
        "10000",
        "ffffffff",
        "100000000",
        "777",
        "78",
        "017",
        "1e3",
        "2.5",
        ".5",
        "5.",
        "nan",
        "inf",
        "1e39",
        "1e309",
        "-1e-400",
        "0x1p3",
        "1,000",
        "١٢",
    };
    return inputs;
}

template <typename T>
void compareWithStream(T (*member)(const yxString&, yxeStringNumBase))
{
    // Maps each enum base to the stream's base flag; binary and AUTO have no stream counterpart
    // and are left out of this comparison.
    const struct {
        yxeStringNumBase base;
        std::ios_base::fmtflags field;
    } bases[] = {{yxNUMBASE_OCT, std::ios_base::oct},
                 {yxNUMBASE_DEC, std::ios_base::dec},
                 {yxNUMBASE_HEX, std::ios_base::hex}};
    for (const auto& b : bases) {
        for (const std::string& text : streamInputs()) {
            // SCOPED_TRACE adds the text and the base number to any failure reported inside this
            // iteration.
            SCOPED_TRACE("'" + text + "' base " + std::to_string(b.base));
            EXPECT_EQ(member(text, b.base), streamReference<T>(text, b.field));
        }
    }
}

TEST(NumberParse, AgreesWithStreamExtraction)
{
    // Each member is passed as a plain function pointer, so T is deduced from its return type and
    // the stream reads into that same type.
    compareWithStream<int16_t>(&yxcStringUtil::ToyxInt16);
    compareWithStream<uint16_t>(&yxcStringUtil::ToyxUInt16);
    compareWithStream<int32_t>(&yxcStringUtil::ToyxInt32);
    compareWithStream<uint32_t>(&yxcStringUtil::ToyxUInt32);
    compareWithStream<int64_t>(&yxcStringUtil::ToyxInt64);
    compareWithStream<uint64_t>(&yxcStringUtil::ToyxUInt64);
    compareWithStream<double>(&yxcStringUtil::ToyxDouble);
    compareWithStream<float>(&yxcStringUtil::ToyxFloat);
}

} // namespace
