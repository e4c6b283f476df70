// The UTF-8 test applied to loaded files.
#include "general/yxcMarkupImpl.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace yx {
namespace cmn {

// Each helper hands bytes to the static IsUTF8 check: Check passes the string's exact size, so
// embedded zero bytes are examined, while CheckTerminated passes length 0.
class yxcMarkupImplTest : public ::testing::Test {
protected:
    static bool Check(const std::string& bytes)
    {
        return yxcMarkupImpl::IsUTF8(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int32_t>(bytes.size()));
    }
    static bool CheckRaw(const char* text, int32_t length)
    {
        return yxcMarkupImpl::IsUTF8(reinterpret_cast<const unsigned char*>(text), length);
    }
    // A length of 0 makes IsUTF8 read up to the first zero byte instead of a given count.
    static bool CheckTerminated(const char* text) { return CheckRaw(text, 0); }
};

TEST_F(yxcMarkupImplTest, AcceptsOnlyWellFormedMultiByteText)
{
    struct Case {
        std::string bytes;
        bool utf8;
    };
    // The expected answers show that only seven-bit text gives false: a true answer needs at least
    // one multi-byte sequence. Overlong forms (C0 80, E0 80 80, F0 8F BF BF), anything past F4 8F
    // BF BF, stray continuation bytes and cut-off sequences are refused. A leading EF BB BF gives
    // true even when invalid bytes follow.
    const Case cases[] = {
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xC3\xA9", true},
        {"plain \xC3\xA9 text", true},
        {"\xE0\x80\x80", false},
        {"\xE0\xA0\x80", true},
        {"\xED\xA0\x80", true}, // an encoded surrogate is not rejected
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},
        {"\xF7\xBF\xBF\xBF", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},
        {"ab\xC3", false},
        {"\xE2\x82", false},
        {"\xC3\x28", false},
        {"only seven-bit text", false},
        {"\xEF\xBB\xBF", true},
        {"\xEF\xBB\xBF\xFF\xFE", true},
        {std::string("\xC3\xA9\0\xFF", 4), false}, // the zero byte is just a byte here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.utf8, Check(c.bytes)) << testing::PrintToString(c.bytes);
    }
}

TEST_F(yxcMarkupImplTest, LengthZeroReadsUpToTheTerminator)
{
    EXPECT_FALSE(CheckTerminated(""));
    EXPECT_TRUE(CheckTerminated("\xC3\xA9"));
    // With length 0 the check stops at the embedded zero byte, so the trailing 0xFF is never seen
    // and the result is true.
    EXPECT_TRUE(CheckTerminated("x\xC3\xA9\0\xFF"));
    EXPECT_FALSE(CheckTerminated("abc"));
    // A negative length gives false even for well-formed text.
    EXPECT_FALSE(CheckRaw("\xC3\xA9", -1));
}

TEST_F(yxcMarkupImplTest, LoadingSetsButNeverClearsTheFlag)
{
    const yxtest::TempDir dir("yxxml-utf8-");
    ASSERT_TRUE(dir.Ok());
    const std::string utf8File = dir.PathOf("u.xml");
    const std::string plainFile = dir.PathOf("p.xml");
    // Binary mode writes the bytes exactly as given, with no line-ending translation.
    FILE* f = std::fopen(utf8File.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("<r a=\"\xC3\xA9\"/>", f);
    std::fclose(f);
    f = std::fopen(plainFile.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("<r/>", f);
    std::fclose(f);

    // The second constructor argument presets the flag. A plain load leaves it false, a UTF-8 load
    // sets it, and later plain or failed loads leave it set; only SetUtf8(false) clears it.
    yxcMarkupImpl impl(nullptr, false);
    EXPECT_TRUE(impl.XmlLoadFile(plainFile));
    EXPECT_FALSE(impl.IsUtf8());
    EXPECT_TRUE(impl.XmlLoadFile(utf8File));
    EXPECT_TRUE(impl.IsUtf8());
    EXPECT_TRUE(impl.XmlLoadFile(plainFile));
    EXPECT_TRUE(impl.IsUtf8());
    EXPECT_FALSE(impl.XmlLoadFile(dir.PathOf("missing.xml")));
    EXPECT_TRUE(impl.IsUtf8());
    impl.SetUtf8(false);
    EXPECT_FALSE(impl.IsUtf8());

    yxcMarkupImpl preset(nullptr, true);
    EXPECT_TRUE(preset.IsUtf8());
}

} // namespace cmn
} // namespace yx
