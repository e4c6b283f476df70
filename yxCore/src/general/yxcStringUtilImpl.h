// Implementation of yxcStringUtil: static members of the same names and signatures.
#pragma once

#include "yxCore/yxcStringUtil.h"

namespace yx {
namespace cmn {

// Formats into a zero-filled buffer of maximum + 1 bytes; output beyond maximum is cut.
// Consumes args. A null format, an empty output or a formatting error gives an empty string.
yxString _yxfFormatArgList(const char* format, va_list args, uint32_t maximum);

// Static-only string helpers; the constructor is deleted.
class yxcStringUtilImpl {
public:
    yxcStringUtilImpl() = delete;

    // Both forms cut at ms_nFormatMax characters.
    static yxString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Consumes args as vsnprintf does; va_end stays with the caller.
    static yxString Format(const char* format, va_list args);
    // A call passing nullptr after the format is rejected at compile time instead of reaching the
    // va_list form.
    static yxString Format(const char* format, std::nullptr_t) = delete;

    // Maps each char through the locale's ctype facet one byte at a time, so a multibyte character
    // is not case-mapped as a unit.
    static yxString ToUpper(const yxString& text, const std::locale& loc);
    static yxString ToLower(const yxString& text, const std::locale& loc);
    // Unsigned byte-wise comparison giving -1, 0 or 1; a proper prefix sorts first.
    static int CompareCase(const yxString& a, const yxString& b);
    // Lowers both sides with loc, then compares them as CompareCase does.
    static int CompareNoCase(const yxString& a, const yxString& b, const std::locale& loc);

    static yxString Left(const yxString& text, uint32_t count);
    static yxString Right(const yxString& text, uint32_t count);
    static yxString Mid(const yxString& text, uint32_t pos, uint32_t count);

    static yxString Replace(const yxString& text, const yxString& from, const yxString& to, bool all);
    static yxString Replace(const yxString& text, char from, char to, bool all);

    static yxString Trim(const yxString& text, const yxString& set);
    static yxString TrimLeft(const yxString& text, const yxString& set);
    static yxString TrimRight(const yxString& text, const yxString& set);

    static void GetNameAndValue(const yxString& text, yxString& name, yxString& value,
                                const yxString& separator);
    static yxString GetValue(const yxString& text, const yxString& separator);

    static bool StrSafeCopy(char* dst, uint32_t dstSize, const char* src, uint32_t srcLen);

    // Appends to buffer without clearing it, taking each entry's GetName text.
    static void ConvertStringListToChar(const yxcStringList& list, std::vector<char>& buffer);

    // Empty input or a conversion error gives an empty string; a partial conversion keeps what was
    // converted.
    static std::wstring MbsToWcs(const yxString& text, const std::locale& loc);
    static yxString WcsToMbs(const std::wstring& text, const std::locale& loc);

    static std::wstring Utf8To16(const yxString& text);
    static std::wstring Utf8To32(const yxString& text);
    static yxString Utf16To8(const std::wstring& text);
    static std::wstring Utf16To32(const std::wstring& text);
    static yxString Utf32To8(const std::wstring& text);
    static std::wstring Utf32To16(const std::wstring& text);

    // This and the next three return the text unchanged.
    static yxString MbsToyxString(const yxString& text, const std::locale& loc);
    static yxString yxStringToMbs(const yxString& text, const std::locale& loc);
    static yxString Utf8ToyxString(const yxString& text);
    static yxString yxStringToUtf8(const yxString& text);

    // This and the next form delegate to WcsToMbs and MbsToWcs.
    static yxString WcsToyxString(const std::wstring& text, const std::locale& loc);
    static std::wstring yxStringToWcs(const yxString& text, const std::locale& loc);
    static yxString Utf16ToyxString(const std::wstring& text);
    static yxString Utf32ToyxString(const std::wstring& text);
    static std::wstring yxStringToUtf16(const yxString& text);
    static std::wstring yxStringToUtf32(const yxString& text);

    // With base auto a leading 'b', 'o' or 'x' picks binary, octal or hexadecimal; text that is
    // not a number in range gives 0, and binary text with digits other than 0 and 1 throws
    // std::invalid_argument.
    static int16_t ToyxInt16(const yxString& text, yxeStringNumBase base);
    static uint16_t ToyxUInt16(const yxString& text, yxeStringNumBase base);
    static int32_t ToyxInt32(const yxString& text, yxeStringNumBase base);
    static uint32_t ToyxUInt32(const yxString& text, yxeStringNumBase base);
    static int64_t ToyxInt64(const yxString& text, yxeStringNumBase base);
    static uint64_t ToyxUInt64(const yxString& text, yxeStringNumBase base);
    static double ToyxDouble(const yxString& text, yxeStringNumBase base);
    static float ToyxFloat(const yxString& text, yxeStringNumBase base);

    // Decimal text in the classic locale; the double form keeps six significant digits.
    static yxString ToyxString(int16_t value);
    static yxString ToyxString(uint16_t value);
    static yxString ToyxString(int32_t value);
    static yxString ToyxString(uint32_t value);
    static yxString ToyxString(int64_t value);
    static yxString ToyxString(uint64_t value);
    static yxString ToyxString(double value);

    // Two uppercase hexadecimal digits per byte; a null pointer or zero count gives an empty
    // string.
    static yxString ToyxString(const unsigned char* bytes, uint32_t count);
    // Parses pairs of hexadecimal digits into buffer; length is the capacity on entry and the byte
    // count on success, and an odd text length, too little capacity or a null buffer gives false
    // with length unchanged.
    static bool ToHex(const yxString& text, unsigned char* buffer, uint32_t& length);

    // Format's buffer holds this plus one byte, so at most 1024 characters come back.
    static constexpr uint32_t ms_nFormatMax = 1024;
};

} // namespace cmn
} // namespace yx
