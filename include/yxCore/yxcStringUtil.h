// Text operations on yxString: formatting, case, comparison, substrings, replacing,
// trimming, name/value text, encoding conversions, numbers and hexadecimal text.
// Every member is static and reentrant; none modifies its input.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

namespace yx {
namespace cmn {

class yxcStringList;

// Base of a text-to-number conversion.
enum yxeStringNumBase {
    yxNUMBASE_BIN = 0,
    yxNUMBASE_OCT = 1,
    yxNUMBASE_DEC = 2,
    yxNUMBASE_HEX = 3,
    // Chosen by a lower-case prefix letter: 'b' binary, 'o' octal, 'x' hexadecimal, else decimal.
    yxNUMBASE_AUTO = 4,
};

class yxcStringUtil {
public:
    yxcStringUtil() = delete;

    // Formatting. The variadic form never cuts its output; the va_list form keeps at most
    // 1024 characters. A null format gives an empty string.
    static yxString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static yxString Format(const char* format, va_list args);
    // A literal 0 or nullptr as the only argument would otherwise be taken as a null va_list.
    static yxString Format(const char* format, std::nullptr_t) = delete;

    // Case and comparison, byte by byte under the locale's ctype<char> facet.
    static yxString ToUpper(const yxString& text, const std::locale& loc = std::locale::classic());
    static yxString ToLower(const yxString& text, const std::locale& loc = std::locale::classic());
    static int CompareCase(const yxString& a, const yxString& b);
    static int CompareNoCase(const yxString& a, const yxString& b,
                             const std::locale& loc = std::locale::classic());

    // Substrings; counts and positions in bytes, out-of-range values are clamped.
    static yxString Left(const yxString& text, uint32_t count);
    static yxString Right(const yxString& text, uint32_t count);
    static yxString Mid(const yxString& text, uint32_t pos, uint32_t count);

    // Left-to-right, non-overlapping; inserted text is never searched again.
    static yxString Replace(const yxString& text, const yxString& from, const yxString& to, bool all);
    static yxString Replace(const yxString& text, char from, char to, bool all);

    // The second argument is a set of bytes. A text made only of those bytes comes back unchanged.
    static yxString Trim(const yxString& text, const yxString& set);
    static yxString TrimLeft(const yxString& text, const yxString& set);
    static yxString TrimRight(const yxString& text, const yxString& set);

    // Splits at the first separator; empty text or separator leaves name and value untouched.
    static void GetNameAndValue(const yxString& text, yxString& name, yxString& value,
                                const yxString& separator);
    // The text after the last separator, or the whole text without one.
    static yxString GetValue(const yxString& text, const yxString& separator);

    // Zero-fills dst and copies at most srcLen bytes (stopping at a NUL) when srcLen < dstSize.
    static bool StrSafeCopy(char* dst, uint32_t dstSize, const char* src, uint32_t srcLen);

    // Appends each entry's name NUL-terminated (one NUL for an empty list), then a closing NUL.
    static void ConvertStringListToChar(const yxcStringList& list, std::vector<char>& buffer);

    // Locale conversions through the locale's codecvt<wchar_t, char, mbstate_t>; empty on error.
    static std::wstring MbsToWcs(const yxString& text, const std::locale& loc);
    static yxString WcsToMbs(const std::wstring& text, const std::locale& loc);

    // Unicode encoding forms. Wide strings hold one UTF-16 code unit or one UTF-32 code point
    // per element. Ill-formed input of any kind gives an empty result, never a partial one.
    static std::wstring Utf8To16(const yxString& text);
    static std::wstring Utf8To32(const yxString& text);
    static yxString Utf16To8(const std::wstring& text);
    static std::wstring Utf16To32(const std::wstring& text);
    static yxString Utf32To8(const std::wstring& text);
    static std::wstring Utf32To16(const std::wstring& text);

    // yxString holds UTF-8, which is also the multibyte encoding: these are plain copies.
    static yxString MbsToyxString(const yxString& text, const std::locale& loc);
    static yxString yxStringToMbs(const yxString& text, const std::locale& loc);
    static yxString Utf8ToyxString(const yxString& text);
    static yxString yxStringToUtf8(const yxString& text);

    static yxString WcsToyxString(const std::wstring& text, const std::locale& loc);
    static std::wstring yxStringToWcs(const yxString& text, const std::locale& loc);
    static yxString Utf16ToyxString(const std::wstring& text);
    static yxString Utf32ToyxString(const std::wstring& text);
    static std::wstring yxStringToUtf16(const yxString& text);
    static std::wstring yxStringToUtf32(const yxString& text);

    // Text to number: 0 for anything that is not a whole number of the type's range.
    // Binary text with a character other than '0' or '1' throws std::invalid_argument.
    static int16_t ToyxInt16(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);
    static uint16_t ToyxUInt16(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);
    static int32_t ToyxInt32(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);
    static uint32_t ToyxUInt32(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);
    static int64_t ToyxInt64(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);
    static uint64_t ToyxUInt64(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);
    static double ToyxDouble(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);
    static float ToyxFloat(const yxString& text, yxeStringNumBase base = yxNUMBASE_DEC);

    // Number to decimal text (a double in general notation, 6 significant digits).
    static yxString ToyxString(int16_t value);
    static yxString ToyxString(uint16_t value);
    static yxString ToyxString(int32_t value);
    static yxString ToyxString(uint32_t value);
    static yxString ToyxString(int64_t value);
    static yxString ToyxString(uint64_t value);
    static yxString ToyxString(double value);

    // Bytes to upper-case hexadecimal text, two digits a byte; empty for no bytes.
    static yxString ToyxString(const unsigned char* bytes, uint32_t count);
    // Hexadecimal text to bytes. length: capacity on entry, bytes written on return. False,
    // writing nothing, for an odd text length or too small a buffer; a pair that is not
    // hexadecimal stores 0.
    static bool ToHex(const yxString& text, unsigned char* buffer, uint32_t& length);
};

} // namespace cmn
} // namespace yx
