/*
 * Covers the text helpers of yxcStringUtil one family per test: case mapping and case-blind
 * comparison, clamped substrings, replacement, trimming by a set of bytes, name and value
 * splitting, and StrSafeCopy. Table-driven tests pair each input with its expected result and mark
 * the failing row with SCOPED_TRACE. Calls that take a locale are given the classic one, so
 * results do not depend on the machine's settings.
 */
#include "yxCore/yxcStringUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <locale>
#include <string>

using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace {

const std::locale& classic()
{
    return std::locale::classic();
}

// Only A-Z and a-z change. UTF-8 bytes, 0x7F and 0xFF pass through untouched, and an embedded NUL
// is kept, with the length staying 3.
TEST(StringCase, ClassicLocaleMapsOnlyAsciiLetters)
{
    const yxString mixed = "Ab1-Z\xC3\x89z\x7F\xFF";
    EXPECT_EQ(yxcStringUtil::ToUpper(mixed, classic()), "AB1-Z\xC3\x89Z\x7F\xFF");
    EXPECT_EQ(yxcStringUtil::ToLower(mixed, classic()), "ab1-z\xC3\x89z\x7F\xFF");
    EXPECT_EQ(yxcStringUtil::ToLower(yxString("A\0B", 3), classic()), yxString("a\0b", 3));
    EXPECT_EQ(yxcStringUtil::ToUpper("", classic()), "");
}

// Only the sign is compared, because the result may have any magnitude. Bytes compare as unsigned,
// and strings with embedded NULs compare over their full length.
TEST(StringCompare, CaseSensitiveOrder)
{
    struct Case {
        yxString a, b;
        int sign;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc", "abc", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"abd", "abc", 1},
        {"abc", "abd", -1},
        {"", "a", -1},
        {"ABC", "abc", -1},
        // Bytes compare unsigned: a high byte sorts after ASCII.
        {"\xE9", "z", 1},
        {yxString("a\0b", 3), yxString("a\0c", 3), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        const int r = yxcStringUtil::CompareCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    // For a pure prefix the result is exactly -1 or 1, not just any negative or positive value.
    EXPECT_EQ(yxcStringUtil::CompareCase("ab", "abc"), -1);
    EXPECT_EQ(yxcStringUtil::CompareCase("abc", "ab"), 1);
}

// Only ASCII letters fold, so the two-byte É and é still differ. Order is taken after folding:
// "ABC" sorts before "abd" and "b" after "A".
TEST(StringCompare, NoCaseFoldsAsciiLettersOnly)
{
    EXPECT_EQ(yxcStringUtil::CompareNoCase("ABC", "abc", classic()), 0);
    EXPECT_EQ(yxcStringUtil::CompareNoCase("$LogHome$", "$loghome$", classic()), 0);
    EXPECT_EQ(yxcStringUtil::CompareNoCase("ABCDEF0123", "abcdef0123", classic()), 0);
    EXPECT_NE(yxcStringUtil::CompareNoCase("\xC3\x89", "\xC3\xA9", classic()), 0); // É vs é
    EXPECT_NE(yxcStringUtil::CompareNoCase("abc", "abcd", classic()), 0);
    EXPECT_LT(yxcStringUtil::CompareNoCase("ABC", "abd", classic()), 0);
    EXPECT_GT(yxcStringUtil::CompareNoCase("b", "A", classic()), 0);
}

// Counts are unsigned and clamped to the text. Left and Right take at most the length, and
// 0xFFFFFFFF does not wrap. Mid starting at or past the end gives "".
TEST(StringSubstrings, CountsAreClamped)
{
    struct Case {
        yxString got, expected;
    };
    const Case cases[] = {
        {yxcStringUtil::Left("hi", 5), "hi"},
        {yxcStringUtil::Left("hello", 2), "he"},
        {yxcStringUtil::Left("hello", 0), ""},
        {yxcStringUtil::Left("", 3), ""},
        {yxcStringUtil::Right("hello", 2), "lo"},
        {yxcStringUtil::Right("hello", 5), "hello"},
        {yxcStringUtil::Right("hello", 0xFFFFFFFFu), "hello"},
        {yxcStringUtil::Right("hello", 0), ""},
        {yxcStringUtil::Mid("hello", 1, 3), "ell"},
        {yxcStringUtil::Mid("hello", 3, 100), "lo"},
        {yxcStringUtil::Mid("hello", 5, 1), ""},
        {yxcStringUtil::Mid("hello", 9, 1), ""},
        {yxcStringUtil::Mid("hello", 0, 0), ""},
        {yxcStringUtil::Mid("hello", 0, 0xFFFFFFFFu), "hello"},
        {yxcStringUtil::Mid("", 0, 1), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

// Matches are found left to right without overlap, and with all false only the first one is
// replaced. An empty search text leaves the input unchanged. In "aaa" by "aa", the first pair
// becomes "b" and the leftover "a" stays, giving "ba".
TEST(StringReplace, TextsReplaceLeftToRightWithoutRescanning)
{
    struct Case {
        yxString text, from, to;
        bool all;
        yxString expected;
    };
    const Case cases[] = {
        {"a$X$b$X$", "$X$", "/m", true, "a/mb/m"},
        {"a$X$b$X$", "$X$", "/m", false, "a/mb$X$"},
        {"aaa", "a", "aa", true, "aaaaaa"},
        {"abc", "", "x", true, "abc"},
        {"aaaa", "aa", "b", true, "bb"},
        {"aaa", "aa", "b", true, "ba"},
        {"abab", "ab", "", true, ""},
        {"xyz", "q", "r", true, "xyz"},
        {"", "a", "b", true, ""},
        {"ab", "abc", "x", true, "ab"},
        // The inserted text, even where it joins with what follows, is not searched again.
        {"aXb", "X", "a", true, "aab"},
        {"ab", "b", "bb", true, "abb"},
        {"$loghome$/Library", "$loghome$", "/Users/me", true, "/Users/me/Library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " | " + c.from + " -> " + c.to);
        EXPECT_EQ(yxcStringUtil::Replace(c.text, c.from, c.to, c.all), c.expected);
    }
}

// A NUL as the character to find matches nothing, not even an embedded NUL. A NUL as the
// replacement is written as a byte, so the length stays 3.
TEST(StringReplace, Characters)
{
    EXPECT_EQ(yxcStringUtil::Replace("a\\b\\c", '\\', '/', true), "a/b/c");
    EXPECT_EQ(yxcStringUtil::Replace("a\\b\\c", '\\', '/', false), "a/b\\c");
    EXPECT_EQ(yxcStringUtil::Replace("abc", '\0', 'x', true), "abc");
    EXPECT_EQ(yxcStringUtil::Replace(yxString("a\0b", 3), '\0', 'x', true), yxString("a\0b", 3));
    EXPECT_EQ(yxcStringUtil::Replace("abc", 'b', '\0', true), yxString("a\0c", 3));
    EXPECT_EQ(yxcStringUtil::Replace("", 'a', 'b', true), "");
}

// Bytes found in the set are stripped from the chosen end or ends. When every byte would go, as in
// "///" or "  ", the text comes back unchanged. An empty set strips nothing.
TEST(StringTrim, SetOfCharactersAndAllTrimmedTextUnchanged)
{
    struct Case {
        yxString text, set, left, right, both;
    };
    const Case cases[] = {
        {"/Applications/x", "/", "Applications/x", "/Applications/x", "Applications/x"},
        {"///", "/", "///", "///", "///"},
        {"abc", "", "abc", "abc", "abc"},
        {"", " ", "", "", ""},
        {"  a b  ", " ", "a b  ", "  a b", "a b"},
        {"  ", " ", "  ", "  ", "  "},
        {"a//", "/", "a//", "a", "a"},
        {" \t\r\nx\n\t ", " \t\r\n", "x\n\t ", " \t\r\nx", "x"},
        // Set, not substring: the order of the bytes in the set is irrelevant.
        {"bacab", "ab", "cab", "bac", "c"},
        {"x", "x", "x", "x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' set '" + c.set + "'");
        EXPECT_EQ(yxcStringUtil::TrimLeft(c.text, c.set), c.left);
        EXPECT_EQ(yxcStringUtil::TrimRight(c.text, c.set), c.right);
        EXPECT_EQ(yxcStringUtil::Trim(c.text, c.set), c.both);
    }
}

// The separator may be several bytes long; the split happens at its first occurrence, and the
// value keeps any later ones.
TEST(StringNameValue, SplitsAtFirstSeparator)
{
    struct Case {
        yxString text, separator, name, value;
    };
    const Case cases[] = {
        {"a=b=c", "=", "a", "b=c"},
        {"abc", "=", "abc", ""},
        {"=v", "=", "", "v"},
        {"n=", "=", "n", ""},
        {"key::value::x", "::", "key", "value::x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        yxString name = "old name";
        yxString value = "old value";
        yxcStringUtil::GetNameAndValue(c.text, name, value, c.separator);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

// Empty text or an empty separator writes neither output, so the earlier values stay.
TEST(StringNameValue, EmptyTextOrSeparatorLeavesOutputsAlone)
{
    yxString name = "n";
    yxString value = "v";
    yxcStringUtil::GetNameAndValue("", name, value, "=");
    EXPECT_EQ(name, "n");
    EXPECT_EQ(value, "v");
    yxcStringUtil::GetNameAndValue("a=b", name, value, "");
    EXPECT_EQ(name, "n");
    EXPECT_EQ(value, "v");
}

// An output may alias the input, and the split still uses the original text: "a=b" read into
// itself gives "a" and "b".
TEST(StringNameValue, OutputMayBeTheInput)
{
    yxString text = "a=b";
    yxString value;
    yxcStringUtil::GetNameAndValue(text, text, value, "=");
    EXPECT_EQ(text, "a");
    EXPECT_EQ(value, "b");

    yxString other = "x=y";
    yxString name;
    yxcStringUtil::GetNameAndValue(other, name, other, "=");
    EXPECT_EQ(name, "x");
    EXPECT_EQ(other, "y");
}

// GetValue keeps the text after the last separator, so a path gives its file name. Text without a
// separator comes back whole, but an empty separator gives "".
TEST(StringNameValue, GetValueSplitsAtLastSeparator)
{
    EXPECT_EQ(yxcStringUtil::GetValue("a=b=c", "="), "c");
    EXPECT_EQ(yxcStringUtil::GetValue("abc", "="), "abc");
    EXPECT_EQ(yxcStringUtil::GetValue("abc=", "="), "");
    EXPECT_EQ(yxcStringUtil::GetValue("", "="), "");
    EXPECT_EQ(yxcStringUtil::GetValue("a=b", ""), "");
    EXPECT_EQ(yxcStringUtil::GetValue("/a/b/file.txt", "/"), "file.txt");
}

// Before each test the 8-byte buffer is filled with 'Z', so any byte a call did not write still
// shows as 'Z'.
class StrSafeCopyTest : public testing::Test {
protected:
    char buf[8];
    void SetUp() override { std::memset(buf, 'Z', sizeof buf); }
    // True when each of the first n bytes is NUL.
    bool allZeroUpTo(size_t n) const
    {
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] != '\0') {
                return false;
            }
        }
        return true;
    }
};

// The last argument counts the source bytes, and it must be less than dstSize to leave room for
// the terminator: 3 bytes into 4 give "abc" and a NUL.
TEST_F(StrSafeCopyTest, CopiesWhenTheSourceFitsWithItsTerminator)
{
    EXPECT_TRUE(yxcStringUtil::StrSafeCopy(buf, 4, "abcd", 3));
    EXPECT_EQ(std::memcmp(buf, "abc\0", 4), 0);
    EXPECT_EQ(buf[4], 'Z'); // nothing past dstSize is touched
}

// A count equal to dstSize is refused, yet the first 4 bytes are still zeroed and nothing past
// them is touched.
TEST_F(StrSafeCopyTest, RefusesTooLongSourceAndLeavesZeros)
{
    EXPECT_FALSE(yxcStringUtil::StrSafeCopy(buf, 4, "abcd", 4));
    EXPECT_TRUE(allZeroUpTo(4));
    EXPECT_EQ(buf[4], 'Z');
}

// Copying stops at a NUL in the source, and the rest of the destination up to dstSize is zeroed. A
// count of 0 leaves all 8 bytes zero.
TEST_F(StrSafeCopyTest, StopsAtNulInSource)
{
    EXPECT_TRUE(yxcStringUtil::StrSafeCopy(buf, 8, "ab\0cd", 5));
    EXPECT_EQ(std::memcmp(buf, "ab\0\0\0\0\0\0", 8), 0);
    EXPECT_TRUE(yxcStringUtil::StrSafeCopy(buf, 8, "xyz", 0));
    EXPECT_TRUE(allZeroUpTo(8));
}

// A zero size or a null pointer returns false before any byte is written.
TEST_F(StrSafeCopyTest, BadArgumentsTouchNothing)
{
    EXPECT_FALSE(yxcStringUtil::StrSafeCopy(buf, 0, "a", 1));
    EXPECT_FALSE(yxcStringUtil::StrSafeCopy(nullptr, 8, "a", 1));
    EXPECT_FALSE(yxcStringUtil::StrSafeCopy(buf, 8, nullptr, 1));
    EXPECT_EQ(buf[0], 'Z');
}

} // namespace
