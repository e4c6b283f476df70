/*
 * Checks the printf-style formatting entry points and the length limit each applies. The variadic
 * yxcStringUtil::Format returns the whole text, while its va_list overload and
 * yxcStringUtilImpl::Format stop at 1024 characters, and _yxfFormatArgList stops at a maximum the
 * caller gives. The two helpers forward their own variable arguments as a va_list, which is how
 * the tests reach those overloads.
 */
#include "yxCore/yxcStringUtil.h"

#include "../../yxCore/src/general/yxcStringUtilImpl.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

using yx::cmn::yxcStringUtil;
using yx::cmn::yxcStringUtilImpl;
using yx::cmn::yxString;

namespace {

// The printf format attribute lets the compiler check each call's arguments against its format
// string, as it does for printf itself.
yxString viaArgList(const char* format, ...) __attribute__((format(printf, 1, 2)));
yxString viaArgList(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    yxString text = yxcStringUtil::Format(format, args);
    va_end(args);
    return text;
}

// Here the format is parameter 2 and the checked arguments start at 3, because the maximum comes
// first.
yxString viaFormatArgList(uint32_t maximum, const char* format, ...) __attribute__((format(printf, 2, 3)));
yxString viaFormatArgList(uint32_t maximum, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    yxString text = yx::cmn::_yxfFormatArgList(format, args, maximum);
    va_end(args);
    return text;
}

TEST(StringFormat, VariadicFormIsNeverCut)
{
    const std::string path(2000, 'p');
    const yxString text = yxcStringUtil::Format("\"%s\"", path.c_str());
    ASSERT_EQ(text.size(), 2002u);
    EXPECT_EQ(text, "\"" + path + "\"");

    const std::string huge(1 << 20, 'h');
    EXPECT_EQ(yxcStringUtil::Format("%s%s", huge.c_str(), "!"), huge + "!");
}

// From the quote plus 2000 'p's plus the closing quote, only the first 1024 characters are kept:
// the opening quote and 1023 'p's. A text of exactly 1024 comes back whole.
TEST(StringFormat, ArgumentListFormIsCutAt1024)
{
    const std::string path(2000, 'p');
    const yxString text = viaArgList("\"%s\"", path.c_str());
    ASSERT_EQ(text.size(), 1024u);
    EXPECT_EQ(text, "\"" + path.substr(0, 1023));

    const std::string exact(1024, 'e');
    EXPECT_EQ(viaArgList("%s", exact.c_str()), exact);
    EXPECT_EQ(viaArgList("%d-%s", 7, "x"), "7-x");
}

TEST(StringFormat, ImplementationVariadicFormIsCutAt1024)
{
    const std::string path(2000, 'p');
    EXPECT_EQ(yxcStringUtilImpl::Format("%s", path.c_str()), path.substr(0, 1024));
    EXPECT_EQ(yxcStringUtilImpl::Format("%04d.%04d", 1, 23), "0001.0023");
}

// An empty or null format gives an empty result rather than failing.
TEST(StringFormat, EmptyResults)
{
    // Through variables: the compiler's format check rightly refuses these as literals.
    const char* emptyFormat = "";
    const char* noFormat = nullptr;
    EXPECT_EQ(yxcStringUtil::Format(emptyFormat, "unused"), "");
    EXPECT_EQ(yxcStringUtil::Format("%s", ""), "");
    EXPECT_EQ(yxcStringUtil::Format(noFormat, "unused"), "");
    EXPECT_EQ(viaArgList("%s", ""), "");
}

TEST(StringFormat, PrintfConversions)
{
    EXPECT_EQ(yxcStringUtil::Format("%04d.%04d.%04d.%04d", 1, 5, 0, 1234), "0001.0005.0000.1234");
    EXPECT_EQ(yxcStringUtil::Format("%s/%s", "/Applications/Example Product", "info.txt"),
              "/Applications/Example Product/info.txt");
    EXPECT_EQ(yxcStringUtil::Format("%x %X %5.2f %c %%", 255u, 255u, 3.14159, 'q'), "ff FF  3.14 q %");
    EXPECT_EQ(yxcStringUtil::Format("%lld", -9223372036854775807LL - 1), "-9223372036854775808");
}

// The %c writes a NUL byte, and the result stops there, so the "b" after it is lost in both forms.
TEST(StringFormat, EmbeddedNulEndsTheText)
{
    EXPECT_EQ(yxcStringUtil::Format("a%cb", '\0'), "a");
    EXPECT_EQ(viaArgList("a%cb", '\0'), "a");
}

// The maximum is the number of characters kept: 3 keeps "abc", 0 keeps nothing, and 6 fits all of
// "abcdef". A null format gives "".
TEST(StringFormat, FormatArgListBounds)
{
    EXPECT_EQ(viaFormatArgList(3, "%s", "abcdef"), "abc");
    EXPECT_EQ(viaFormatArgList(0, "%s", "abcdef"), "");
    EXPECT_EQ(viaFormatArgList(6, "%s", "abcdef"), "abcdef");
    EXPECT_EQ(viaFormatArgList(100, nullptr), "");
}

} // namespace
