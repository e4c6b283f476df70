// Unicode conversions. Expected values were computed with Python's codecs
// (str.encode / bytes.decode with 'utf-8' and 'utf-16-le'); the failure position and
// kind of each ill-formed input is where and why Python's strict decoder stops.
#include "yxCore/yxcStringUtil.h"

#include "../../unicode/yxUnicodeConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace yx::cmn;

namespace {

// Builds a byte string from integers, so test data holding any byte, NUL included, can be written
// as numbers.
std::string bytes(std::initializer_list<unsigned> list)
{
    std::string s;
    for (unsigned b : list) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

// Casts each value to wchar_t with no range check, so the UTF-32 rows above 0xFFFF need a wchar_t
// wider than 16 bits.
std::wstring wide(std::initializer_list<unsigned> list)
{
    std::wstring w;
    for (unsigned u : list) {
        w.push_back(static_cast<wchar_t>(u));
    }
    return w;
}

// The same text in three forms; both wide forms are std::wstring, one element per UTF-16 unit or
// per code point.
struct WellFormed {
    std::string utf8;
    std::wstring utf16;
    std::wstring utf32;
};

// The rows cover each encoded length and the edges between them: 0x7F and 0x80, 0x7FF and 0x800,
// 0xD7FF and 0xE000 on either side of the surrogates, 0xFFFF, and 0x10000 and 0x10FFFF. The row
// holding 0x00 checks that lengths, not a terminating NUL, bound each conversion.
std::vector<WellFormed> wellFormed()
{
    return {
        {bytes({0x41}), wide({0x0041}), wide({0x41})},
        {bytes({0xC3, 0xA9}), wide({0x00E9}), wide({0xE9})},
        {bytes({0xE2, 0x82, 0xAC}), wide({0x20AC}), wide({0x20AC})},
        {bytes({0xF0, 0x9D, 0x84, 0x9E}), wide({0xD834, 0xDD1E}), wide({0x1D11E})},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), wide({0xD83D, 0xDE00}), wide({0x1F600})},
        {bytes({0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x7A}),
         wide({0x0061, 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0x007A}), wide({0x61, 0xE9, 0x20AC, 0x1F600, 0x7A})},
        {bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80}), wide({0x007F, 0x0080, 0x07FF, 0x0800}),
         wide({0x7F, 0x80, 0x7FF, 0x800})},
        {bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF}), wide({0xD7FF, 0xE000, 0xFFFF}),
         wide({0xD7FF, 0xE000, 0xFFFF})},
        {bytes({0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}), wide({0xD800, 0xDC00, 0xDBFF, 0xDFFF}),
         wide({0x10000, 0x10FFFF})},
        {bytes({0x00, 0x78}), wide({0x0000, 0x0078}), wide({0x0, 0x78})},
    };
}

// Each row goes through every direct routine and through the yxString wrappers, which take and
// give yxString as UTF-8.
TEST(UnicodeStrings, WellFormedTextConvertsBetweenAllForms)
{
    for (const WellFormed& v : wellFormed()) {
        SCOPED_TRACE(testing::PrintToString(v.utf8));
        EXPECT_EQ(yxcStringUtil::Utf8To16(v.utf8), v.utf16);
        EXPECT_EQ(yxcStringUtil::Utf8To32(v.utf8), v.utf32);
        EXPECT_EQ(yxcStringUtil::Utf16To8(v.utf16), v.utf8);
        EXPECT_EQ(yxcStringUtil::Utf16To32(v.utf16), v.utf32);
        EXPECT_EQ(yxcStringUtil::Utf32To8(v.utf32), v.utf8);
        EXPECT_EQ(yxcStringUtil::Utf32To16(v.utf32), v.utf16);
        EXPECT_EQ(yxcStringUtil::yxStringToUtf16(v.utf8), v.utf16);
        EXPECT_EQ(yxcStringUtil::yxStringToUtf32(v.utf8), v.utf32);
        EXPECT_EQ(yxcStringUtil::Utf16ToyxString(v.utf16), v.utf8);
        EXPECT_EQ(yxcStringUtil::Utf32ToyxString(v.utf32), v.utf8);
    }
}

TEST(UnicodeStrings, EmptyInputGivesEmptyOutput)
{
    EXPECT_TRUE(yxcStringUtil::Utf8To16("").empty());
    EXPECT_TRUE(yxcStringUtil::Utf8To32("").empty());
    EXPECT_TRUE(yxcStringUtil::Utf16To8(L"").empty());
    EXPECT_TRUE(yxcStringUtil::Utf16To32(L"").empty());
    EXPECT_TRUE(yxcStringUtil::Utf32To8(L"").empty());
    EXPECT_TRUE(yxcStringUtil::Utf32To16(L"").empty());
}

// Each 8-byte block holds 0x1F600, 'a' and 0x20AC: 4 UTF-16 units (a pair plus two) and 3 code
// points. So 100000 blocks give 400000 units and 300000 code points.
TEST(UnicodeStrings, LargeTextRoundTrips)
{
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += bytes({0xF0, 0x9F, 0x98, 0x80, 0x61, 0xE2, 0x82, 0xAC});
    }
    const std::wstring utf16 = yxcStringUtil::Utf8To16(text);
    ASSERT_EQ(utf16.size(), 400000u);
    EXPECT_EQ(yxcStringUtil::Utf16To8(utf16), text);
    const std::wstring utf32 = yxcStringUtil::Utf16To32(utf16);
    ASSERT_EQ(utf32.size(), 300000u);
    EXPECT_EQ(yxcStringUtil::Utf32To16(utf32), utf16);
    EXPECT_EQ(yxcStringUtil::Utf32To8(utf32), text);
}

struct IllFormed8 {
    const char* text;
    yxeUniResult result;
    size_t stopsAt; // bytes converted before the fault
};

// A fault in the first sequence leaves the source pointer at 0. In the row ending 0xF0 0x9F, the
// five bytes before it form three whole sequences, so conversion stops at 5 and reports EXHAUSTED
// because the input ends mid-sequence.
const IllFormed8 kIllFormed8[] = {
    {"\xC0\xAF", yxUNI_SOURCE_ILLEGAL, 0},                 // overlong lead
    {"\xC1\xBF", yxUNI_SOURCE_ILLEGAL, 0},                 // overlong lead
    {"\xE0\x80\x80", yxUNI_SOURCE_ILLEGAL, 0},             // overlong three bytes
    {"\xE0\x9F\xBF", yxUNI_SOURCE_ILLEGAL, 0},             // overlong three bytes
    {"\xED\xA0\x80", yxUNI_SOURCE_ILLEGAL, 0},             // encoded surrogate
    {"\xED\xBF\xBF", yxUNI_SOURCE_ILLEGAL, 0},             // encoded surrogate
    {"\xF0\x8F\xBF\xBF", yxUNI_SOURCE_ILLEGAL, 0},         // overlong four bytes
    {"\xF4\x90\x80\x80", yxUNI_SOURCE_ILLEGAL, 0},         // above U+10FFFF
    {"\xF5\x80\x80\x80", yxUNI_SOURCE_ILLEGAL, 0},         // lead beyond Unicode
    {"\xF8\x88\x80\x80\x80", yxUNI_SOURCE_ILLEGAL, 0},     // five-byte form
    {"\xFC\x84\x80\x80\x80\x80", yxUNI_SOURCE_ILLEGAL, 0}, // six-byte form
    {"\x80", yxUNI_SOURCE_ILLEGAL, 0},                     // lone continuation
    {"\xBF", yxUNI_SOURCE_ILLEGAL, 0},
    {"\xFE", yxUNI_SOURCE_ILLEGAL, 0},
    {"\xFF", yxUNI_SOURCE_ILLEGAL, 0},
    {"\xE2\x82", yxUNI_SOURCE_EXHAUSTED, 0}, // truncated
    {"\x61\xC3", yxUNI_SOURCE_EXHAUSTED, 1},
    {"\xF0\x9F\x98", yxUNI_SOURCE_EXHAUSTED, 0},
    {"\xE2\x28\xA1", yxUNI_SOURCE_ILLEGAL, 0}, // bad continuation
    {"\xC3\x28", yxUNI_SOURCE_ILLEGAL, 0},
    {"\x61\xE2\x82\xAC\x62\xF0\x9F", yxUNI_SOURCE_EXHAUSTED, 5},
    {"\xF0\x9F\x98\x80\x80", yxUNI_SOURCE_ILLEGAL, 4}, // stray continuation after
};

TEST(UnicodeRoutines, IllFormedUtf8StopsAtTheFaultInBothModes)
{
    for (const IllFormed8& v : kIllFormed8) {
        SCOPED_TRACE(testing::PrintToString(std::string(v.text)));
        const size_t n = std::strlen(v.text);
        const yxUTF8* begin = reinterpret_cast<const yxUTF8*>(v.text);
        // The flag does not change how UTF-8 faults are handled: both modes must return the same
        // result and stop at the same byte, towards UTF-32 and towards UTF-16.
        for (yxeUniFlags flags : {yxUNI_STRICT, yxUNI_LENIENT}) {
            const yxUTF8* from = begin;
            // Sixteen elements are more than any row can produce, so the target never runs out
            // here.
            yxUTF32 out[16];
            yxUTF32* to = out;
            EXPECT_EQ(ConvertUTF8toUTF32(&from, begin + n, &to, out + 16, flags), v.result);
            EXPECT_EQ(static_cast<size_t>(from - begin), v.stopsAt);

            const yxUTF8* from16 = begin;
            yxUTF16 out16[16];
            yxUTF16* to16 = out16;
            EXPECT_EQ(ConvertUTF8toUTF16(&from16, begin + n, &to16, out16 + 16, flags), v.result);
            EXPECT_EQ(static_cast<size_t>(from16 - begin), v.stopsAt);
        }
        // The validator also rejects the sequence that starts where conversion stopped.
        EXPECT_FALSE(isLegalUTF8Sequence(begin + v.stopsAt, begin + n));
        // The string wrappers return empty on any fault and drop even the prefix the routine
        // converted, as in the row that stops at 1.
        EXPECT_TRUE(yxcStringUtil::Utf8To16(v.text).empty());
        EXPECT_TRUE(yxcStringUtil::Utf8To32(v.text).empty());
        EXPECT_TRUE(yxcStringUtil::yxStringToUtf16(v.text).empty());
    }
}

// strict and stopsAt describe a strict call; lenientUtf8 and lenient describe a lenient call over
// the whole input.
struct IllFormed16 {
    std::wstring units;
    yxeUniResult strict;
    size_t stopsAt;
    std::string lenientUtf8; // output of a lenient conversion of the whole input
    yxeUniResult lenient;
};

TEST(UnicodeRoutines, UnpairedSurrogatesInUtf16)
{
    const std::string fffd = bytes({0xEF, 0xBF, 0xBD});
    // A lenient call writes the replacement bytes for a lone low surrogate, and for a high
    // surrogate followed by a non-surrogate, and goes on. A high surrogate at the very end is
    // neither replaced nor consumed, so the call reports EXHAUSTED after writing what came before,
    // as in the 0xDE00, 0xD83D row.
    const IllFormed16 cases[] = {
        {wide({0xD83D}), yxUNI_SOURCE_EXHAUSTED, 0, "", yxUNI_SOURCE_EXHAUSTED},
        {wide({0xDE00}), yxUNI_SOURCE_ILLEGAL, 0, fffd, yxUNI_OK},
        {wide({0xD83D, 0x0041}), yxUNI_SOURCE_ILLEGAL, 0, fffd + "A", yxUNI_OK},
        {wide({0x0041, 0xDE00, 0x0042}), yxUNI_SOURCE_ILLEGAL, 1, "A" + fffd + "B", yxUNI_OK},
        {wide({0xDE00, 0xD83D}), yxUNI_SOURCE_ILLEGAL, 0, fffd, yxUNI_SOURCE_EXHAUSTED},
        {wide({0x0041, 0xD800}), yxUNI_SOURCE_EXHAUSTED, 1, "A", yxUNI_SOURCE_EXHAUSTED},
    };
    for (const IllFormed16& v : cases) {
        SCOPED_TRACE(testing::PrintToString(v.units));
        std::vector<yxUTF16> units(v.units.begin(), v.units.end());
        const yxUTF16* begin = units.data();
        const yxUTF16* end = begin + units.size();

        const yxUTF16* from = begin;
        yxUTF8 out[32];
        yxUTF8* to = out;
        EXPECT_EQ(ConvertUTF16toUTF8(&from, end, &to, out + sizeof out, yxUNI_STRICT), v.strict);
        EXPECT_EQ(static_cast<size_t>(from - begin), v.stopsAt);

        // from and to are reset, so the lenient pass starts from the beginning and overwrites the
        // strict pass's output.
        from = begin;
        to = out;
        EXPECT_EQ(ConvertUTF16toUTF8(&from, end, &to, out + sizeof out, yxUNI_LENIENT), v.lenient);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(to - out)), v.lenientUtf8);

        // Even inputs that a lenient call converts with OK give an empty result from these
        // wrappers.
        EXPECT_TRUE(yxcStringUtil::Utf16To8(v.units).empty());
        EXPECT_TRUE(yxcStringUtil::Utf16To32(v.units).empty());
    }
}

TEST(UnicodeRoutines, Utf32SurrogatesAndValuesAboveUnicode)
{
    // Towards UTF-16 both are errors when strict and U+FFFD when lenient.
    for (yxUTF32 bad : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        const yxUTF32 source[] = {0x41, bad, 0x42};
        yxUTF16 out[8];
        const yxUTF32* from = source;
        yxUTF16* to = out;
        // Strict mode stops before the bad value with 'A' already written, so from and to have
        // each moved by one.
        EXPECT_EQ(ConvertUTF32toUTF16(&from, source + 3, &to, out + 8, yxUNI_STRICT), yxUNI_SOURCE_ILLEGAL);
        EXPECT_EQ(from, source + 1);
        EXPECT_EQ(to, out + 1);

        from = source;
        to = out;
        // Lenient mode writes 0xFFFD in place of the bad value and reaches the end with three
        // units written.
        EXPECT_EQ(ConvertUTF32toUTF16(&from, source + 3, &to, out + 8, yxUNI_LENIENT), yxUNI_OK);
        ASSERT_EQ(to, out + 3);
        EXPECT_EQ(out[1], 0xFFFD);
        EXPECT_EQ(out[2], 0x42);

        const std::wstring text = wide({0x41, bad, 0x42});
        // The wrappers still refuse the text outright.
        EXPECT_TRUE(yxcStringUtil::Utf32To8(text).empty());
        EXPECT_TRUE(yxcStringUtil::Utf32To16(text).empty());
    }
}

TEST(UnicodeRoutines, Utf32AboveUnicodeTowardsUtf8IsReplacedAndReported)
{
    const std::string expected = "A" + bytes({0xEF, 0xBF, 0xBD}) + "B";
    for (yxeUniFlags flags : {yxUNI_STRICT, yxUNI_LENIENT}) {
        const yxUTF32 source[] = {0x41, 0x110000, 0x42};
        yxUTF8 out[16];
        const yxUTF32* from = source;
        yxUTF8* to = out;
        // Towards UTF-8, a value above 0x10FFFF is replaced even in strict mode and the walk
        // reaches the end. The result is still SOURCE_ILLEGAL, so output that reaches the end does
        // not mean success.
        EXPECT_EQ(ConvertUTF32toUTF8(&from, source + 3, &to, out + sizeof out, flags), yxUNI_SOURCE_ILLEGAL);
        EXPECT_EQ(from, source + 3);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(to - out)), expected);
    }
    // A surrogate is a plain error when strict.
    const yxUTF32 surrogate[] = {0x41, 0xDC00};
    yxUTF8 out[16];
    const yxUTF32* from = surrogate;
    yxUTF8* to = out;
    // A surrogate, unlike the value above, stops strict conversion at index 1 with no replacement.
    EXPECT_EQ(ConvertUTF32toUTF8(&from, surrogate + 2, &to, out + sizeof out, yxUNI_STRICT),
              yxUNI_SOURCE_ILLEGAL);
    EXPECT_EQ(from, surrogate + 1);
}

TEST(UnicodeRoutines, FullTargetStopsBeforeTheCharacterAndResumes)
{
    const std::string text = bytes({0x61, 0xF0, 0x9F, 0x98, 0x80});
    const yxUTF8* begin = reinterpret_cast<const yxUTF8*>(text.data());
    const yxUTF8* end = begin + text.size();
    yxUTF16 out[3] = {0, 0, 0};
    const yxUTF8* from = begin;
    yxUTF16* to = out;
    // Room for 'a' and half of the pair only.
    EXPECT_EQ(ConvertUTF8toUTF16(&from, end, &to, out + 2, yxUNI_STRICT), yxUNI_TARGET_EXHAUSTED);
    // The routine stops before the four-byte sequence instead of writing half a pair: from is just
    // past 'a', to is past its one unit, and out[1] keeps its 0.
    EXPECT_EQ(from, begin + 1);
    EXPECT_EQ(to, out + 1);
    EXPECT_EQ(out[1], 0);
    // Calling again with the same from and to and a larger end picks up where it stopped and
    // writes the whole pair.
    EXPECT_EQ(ConvertUTF8toUTF16(&from, end, &to, out + 3, yxUNI_STRICT), yxUNI_OK);
    EXPECT_EQ(from, end);
    EXPECT_EQ(out[1], 0xD83D);
    EXPECT_EQ(out[2], 0xDE00);

    const yxUTF16 pair[] = {0xD83D, 0xDE00};
    const yxUTF16* p = pair;
    yxUTF8 small[3];
    yxUTF8* q = small;
    // The pair needs four UTF-8 bytes; with only three free, nothing is written and both pointers
    // stay where they were.
    EXPECT_EQ(ConvertUTF16toUTF8(&p, pair + 2, &q, small + 3, yxUNI_STRICT), yxUNI_TARGET_EXHAUSTED);
    EXPECT_EQ(p, pair);
    EXPECT_EQ(q, small);
}

TEST(UnicodeRoutines, BadPointersAreRefusedAndEmptyRangesSucceed)
{
    const yxUTF8 text[] = {0x41};
    yxUTF32 out[2];
    const yxUTF8* from = text;
    yxUTF32* to = out;
    // A null in place of the pointer to the source or target pointer is refused as SOURCE_ILLEGAL.
    EXPECT_EQ(ConvertUTF8toUTF32(nullptr, text + 1, &to, out + 2, yxUNI_STRICT), yxUNI_SOURCE_ILLEGAL);
    EXPECT_EQ(ConvertUTF8toUTF32(&from, text + 1, nullptr, out + 2, yxUNI_STRICT), yxUNI_SOURCE_ILLEGAL);
    // A reversed source range.
    from = text + 1;
    EXPECT_EQ(ConvertUTF8toUTF32(&from, text, &to, out + 2, yxUNI_STRICT), yxUNI_SOURCE_ILLEGAL);
    // The reversed range is refused before anything is written, so to is unchanged.
    EXPECT_EQ(to, out);

    const yxUTF8* none = nullptr;
    yxUTF32* nowhere = nullptr;
    // An empty source succeeds even with null ends and a null target, since nothing needs writing.
    EXPECT_EQ(ConvertUTF8toUTF32(&none, nullptr, &nowhere, nullptr, yxUNI_STRICT), yxUNI_OK);
    // Something to write and nowhere to write it.
    from = text;
    EXPECT_EQ(ConvertUTF8toUTF32(&from, text + 1, &nowhere, nullptr, yxUNI_STRICT), yxUNI_TARGET_EXHAUSTED);
}

TEST(UnicodeRoutines, LegalUtf8Sequences)
{
    struct Case {
        std::string seq;
        bool legal;
    };
    // Legal rows sit at the edges of each length and of the surrogate gap. Illegal rows are
    // overlong forms, an encoded surrogate, a value above 0x10FFFF, a bad continuation and a lone
    // continuation.
    const Case cases[] = {
        {bytes({0x00}), true},
        {bytes({0x7F}), true},
        {bytes({0xC2, 0x80}), true},
        {bytes({0xE0, 0xA0, 0x80}), true},
        {bytes({0xED, 0x9F, 0xBF}), true},
        {bytes({0xF0, 0x90, 0x80, 0x80}), true},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
        {bytes({0xC0, 0x80}), false},
        {bytes({0xE0, 0x9F, 0x80}), false},
        {bytes({0xED, 0xA0, 0x80}), false},
        {bytes({0xF0, 0x8F, 0x80, 0x80}), false},
        {bytes({0xF4, 0x90, 0x80, 0x80}), false},
        {bytes({0xC2, 0x41}), false},
        {bytes({0x80}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.seq));
        const yxUTF8* s = reinterpret_cast<const yxUTF8*>(c.seq.data());
        EXPECT_EQ(isLegalUTF8(s, static_cast<uint32_t>(c.seq.size())), c.legal);
        EXPECT_EQ(isLegalUTF8Sequence(s, s + c.seq.size()), c.legal);
    }
    // Length must match the lead byte exactly, and the sequence must end before sourceEnd.
    const yxUTF8 euro[] = {0xE2, 0x82, 0xAC, 0x41};
    EXPECT_FALSE(isLegalUTF8(euro, 2));
    EXPECT_FALSE(isLegalUTF8(euro, 4));
    // Bytes past the sequence are not checked; only the three that the lead byte calls for are.
    EXPECT_TRUE(isLegalUTF8Sequence(euro, euro + 4));
    EXPECT_FALSE(isLegalUTF8Sequence(euro, euro + 2));
    EXPECT_FALSE(isLegalUTF8Sequence(euro, euro));
    EXPECT_FALSE(isLegalUTF8(nullptr, 1));
    EXPECT_FALSE(isLegalUTF8(euro, 0));
    EXPECT_FALSE(isLegalUTF8Sequence(nullptr, nullptr));
}

TEST(UnicodeStrings, WideElementsOutsideTheirFormAreRefused)
{
    // A UTF-16 string cannot hold an element above 0xFFFF; a UTF-32 one no negative element.
    EXPECT_TRUE(yxcStringUtil::Utf16To8(wide({0x41, 0x1F600})).empty());
    EXPECT_TRUE(yxcStringUtil::Utf16To32(wide({0x10041})).empty());
    // The all-ones element is refused whether it is read as UTF-16 or as UTF-32.
    EXPECT_TRUE(yxcStringUtil::Utf16To8(std::wstring(1, static_cast<wchar_t>(-1))).empty());
    EXPECT_TRUE(yxcStringUtil::Utf32To8(std::wstring(1, static_cast<wchar_t>(-1))).empty());
}

} // namespace
