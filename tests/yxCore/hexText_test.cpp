/*
 * Tests for two conversions. ToyxString turns bytes into uppercase hexadecimal text, two digits
 * per byte. ToHex parses digit pairs into a caller's buffer, taking the buffer's capacity in
 * length and returning the byte count there. ToHex's refusals leave both buffer and length
 * untouched.
 */
#include "yxCore/yxcStringUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace {

// Null or zero-length input gives empty text. All 256 byte values are checked against "%02X".
TEST(HexText, BytesToUpperCaseDigits)
{
    const unsigned char bytes[] = {0x00, 0xAB, 0x10};
    EXPECT_EQ(yxcStringUtil::ToyxString(bytes, 3), "00AB10");
    EXPECT_EQ(yxcStringUtil::ToyxString(bytes, 0), "");
    EXPECT_EQ(yxcStringUtil::ToyxString(nullptr, 4), "");

    unsigned char all[256];
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<unsigned char>(i);
        char two[3];
        std::snprintf(two, sizeof two, "%02X", i);
        expected += two;
    }
    EXPECT_EQ(yxcStringUtil::ToyxString(all, 256), expected);
}

// Only three bytes are written for a capacity of 3, so buf[3] keeps its filler. Mixed-case digits
// are accepted, and they come back uppercase.
TEST(HexText, DigitsToBytes)
{
    unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    uint32_t length = 3;
    ASSERT_TRUE(yxcStringUtil::ToHex("00ab10", buf, length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(buf[0], 0x00);
    EXPECT_EQ(buf[1], 0xAB);
    EXPECT_EQ(buf[2], 0x10);
    EXPECT_EQ(buf[3], 0xEE);

    length = 4;
    ASSERT_TRUE(yxcStringUtil::ToHex("DEADbeef", buf, length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(yxcStringUtil::ToyxString(buf, 4), "DEADBEEF");
}

// "00ab10" needs 3 bytes but length allows 2, "abc" has an odd digit count, and the buffer is
// null. Each case fails with length and buffer unchanged.
TEST(HexText, RefusalsWriteNothing)
{
    unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    uint32_t length = 2;
    EXPECT_FALSE(yxcStringUtil::ToHex("00ab10", buf, length)); // too small
    EXPECT_EQ(length, 2u);
    length = 4;
    EXPECT_FALSE(yxcStringUtil::ToHex("abc", buf, length)); // odd length
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(yxcStringUtil::ToHex("ab", nullptr, length));
    EXPECT_EQ(length, 4u);
    for (unsigned char b : buf) {
        EXPECT_EQ(b, 0xEE);
    }
}

// Empty text succeeds, even with a null buffer, and sets length to 0, including down from 9.
TEST(HexText, EmptyTextSucceedsWithNoBytes)
{
    uint32_t length = 0;
    EXPECT_TRUE(yxcStringUtil::ToHex("", nullptr, length));
    EXPECT_EQ(length, 0u);
    length = 9;
    unsigned char buf[1] = {0xEE};
    EXPECT_TRUE(yxcStringUtil::ToHex("", buf, length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buf[0], 0xEE);
}

// Each pair is number text read as an unsigned 16-bit hexadecimal value, so pairs that are not
// two hex digits follow stream extraction: a failed read stores 0, a sign or space is accepted.
TEST(HexText, PairsFollowStreamExtraction)
{
    // Each pair's expected byte comes from extraction itself. "zz" fails and gives 0, "1g" leaves
    // "g" unread and so also gives 0, and "7F" gives 0x7F.
    const char* pairs[] = {"zz", "g1", "1g", "0x", " f", "f ", "+f",
                           "-1", "x1", "  ", "0X", "00", "7F", "80"};
    for (const char* pair : pairs) {
        SCOPED_TRACE(pair);
        std::istringstream in(pair);
        unsigned short value = 0;
        in >> std::hex >> value;
        const bool whole = !in.fail() && in.rdbuf()->in_avail() <= 0;
        const unsigned char expected = whole ? static_cast<unsigned char>(value & 0xFF) : 0;

        unsigned char buf[1] = {0xEE};
        uint32_t length = 1;
        ASSERT_TRUE(yxcStringUtil::ToHex(pair, buf, length));
        EXPECT_EQ(length, 1u);
        EXPECT_EQ(buf[0], expected);
    }
    // A fixed check that does not depend on how the loop computes its expectations.
    unsigned char buf[1] = {0xEE};
    uint32_t length = 1;
    ASSERT_TRUE(yxcStringUtil::ToHex("zz", buf, length));
    EXPECT_EQ(buf[0], 0x00);
}

// The bytes are i*131+7 cut to eight bits, and 4096 of them make 8192 digits that must parse back
// to the same bytes.
TEST(HexText, LongDigestRoundTrips)
{
    std::vector<unsigned char> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    }
    const yxString text = yxcStringUtil::ToyxString(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(text.size(), 8192u);
    std::vector<unsigned char> back(bytes.size());
    uint32_t length = static_cast<uint32_t>(back.size());
    ASSERT_TRUE(yxcStringUtil::ToHex(text, back.data(), length));
    EXPECT_EQ(length, bytes.size());
    EXPECT_EQ(back, bytes);
}

} // namespace
