/*
 * Checks yxcStringUtil's locale-driven conversions between multibyte and wide strings. It uses the
 * C.UTF-8 locale when it is installed and the classic locale otherwise. It also checks the byte
 * copies that take a locale, or none, and return their input unchanged.
 */
#include "yxCore/yxcStringUtil.h"

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>

using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace {

class LocaleConversion : public testing::Test {
protected:
    void SetUp() override
    {
        try {
            // std::locale throws std::runtime_error for a name the system does not know; the test
            // is then skipped instead of failed.
            utf8 = std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "the C.UTF-8 locale is not installed";
        }
    }
    std::locale utf8;
};

TEST_F(LocaleConversion, Utf8LocaleGivesCodePoints)
{
    const yxString text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::wstring wide = {L'a', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0x1F600)};
    EXPECT_EQ(yxcStringUtil::MbsToWcs(text, utf8), wide);
    EXPECT_EQ(yxcStringUtil::WcsToMbs(wide, utf8), text);
    EXPECT_EQ(yxcStringUtil::yxStringToWcs(text, utf8), wide);
    EXPECT_EQ(yxcStringUtil::WcsToyxString(wide, utf8), text);
}

TEST_F(LocaleConversion, ErrorsGiveEmptyAndPartialInputKeepsWhatConverted)
{
    EXPECT_TRUE(yxcStringUtil::MbsToWcs("a\xFF", utf8).empty());
    // Input cut off in the middle of a sequence keeps the characters converted before the cut,
    // while an invalid byte empties the whole result.
    EXPECT_EQ(yxcStringUtil::MbsToWcs("ab\xE2\x82", utf8), L"ab");
    EXPECT_TRUE(yxcStringUtil::WcsToMbs(std::wstring(1, wchar_t(0xD800)), utf8).empty());
    EXPECT_TRUE(yxcStringUtil::MbsToWcs("", utf8).empty());
    EXPECT_TRUE(yxcStringUtil::WcsToMbs(L"", utf8).empty());
}

TEST(ClassicLocaleConversion, AsciiPassesAndOtherBytesFail)
{
    const std::locale& c = std::locale::classic();
    EXPECT_EQ(yxcStringUtil::MbsToWcs("plain text", c), L"plain text");
    EXPECT_EQ(yxcStringUtil::WcsToMbs(L"plain text", c), "plain text");
    EXPECT_TRUE(yxcStringUtil::WcsToMbs(std::wstring(1, wchar_t(0x20AC)), c).empty());
}

TEST(PlainCopies, IgnoreTheLocale)
{
    // The length argument keeps the embedded NUL at which a C-string constructor would stop.
    const yxString bytes("\xFF\x00\xC3\xA9 x", 6);
    const std::locale& c = std::locale::classic();
    EXPECT_EQ(yxcStringUtil::MbsToyxString(bytes, c), bytes);
    EXPECT_EQ(yxcStringUtil::yxStringToMbs(bytes, c), bytes);
    EXPECT_EQ(yxcStringUtil::Utf8ToyxString(bytes), bytes);
    EXPECT_EQ(yxcStringUtil::yxStringToUtf8(bytes), bytes);
}

} // namespace
