/*
 * String helpers: formatting, case changes, comparison, slicing, replacing, trimming, name-value
 * splitting, encoding conversion and number parsing and printing. Almost every function is a
 * static pass-through to yxcStringUtilImpl. Only the variadic Format does work here: it measures
 * the formatted length first, then passes the arguments and that length on. Locale parameters go
 * unchanged to the impl, so case changes, comparisons and multibyte conversions depend on the
 * locale each caller passes.
 */
#include "yxCore/yxcStringUtil.h"

#include "general/yxcStringUtilImpl.h"

#include <cstdio>

namespace yx {
namespace cmn {

yxString yxcStringUtil::Format(const char* format, ...)
{
    // A null format returns an empty string before any va_start, so nothing needs cleaning up.
    if (format == nullptr) {
        return yxString();
    }
    va_list args;
    va_start(args, format);
    // vsnprintf consumes the list it is given, so measuring works on a copy and args stays unread
    // for the real formatting.
    va_list sizing;
    va_copy(sizing, args);
    // With a null buffer and zero size, vsnprintf only returns the length without the terminator;
    // for example "%d-%s" with 42 and "ab" measures 5.
    const int measured = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    // A negative measurement means an encoding error, and the text then stays empty.
    yxString text;
    // Formatting with the measured length as the limit: the variadic form is never cut.
    if (measured >= 0) {
        text = _yxfFormatArgList(format, args, static_cast<uint32_t>(measured));
    }
    // va_end is reached on both paths, pairing the va_start above.
    va_end(args);
    return text;
}

yxString yxcStringUtil::Format(const char* format, va_list args)
{
    // The va_list overload skips the measuring step and forwards the list as given.
    return yxcStringUtilImpl::Format(format, args);
}

yxString yxcStringUtil::ToUpper(const yxString& text, const std::locale& loc)
{
    return yxcStringUtilImpl::ToUpper(text, loc);
}

yxString yxcStringUtil::ToLower(const yxString& text, const std::locale& loc)
{
    return yxcStringUtilImpl::ToLower(text, loc);
}

int yxcStringUtil::CompareCase(const yxString& a, const yxString& b)
{
    return yxcStringUtilImpl::CompareCase(a, b);
}

int yxcStringUtil::CompareNoCase(const yxString& a, const yxString& b, const std::locale& loc)
{
    return yxcStringUtilImpl::CompareNoCase(a, b, loc);
}

yxString yxcStringUtil::Left(const yxString& text, uint32_t count)
{
    // Left, Right and Mid pass their counts and position on unchanged, so the impl handles any
    // count past the end of the text.
    return yxcStringUtilImpl::Left(text, count);
}

yxString yxcStringUtil::Right(const yxString& text, uint32_t count)
{
    return yxcStringUtilImpl::Right(text, count);
}

yxString yxcStringUtil::Mid(const yxString& text, uint32_t pos, uint32_t count)
{
    return yxcStringUtilImpl::Mid(text, pos, count);
}

yxString yxcStringUtil::Replace(const yxString& text, const yxString& from, const yxString& to, bool all)
{
    // all is passed through, so the impl chooses whether one occurrence or every occurrence is
    // replaced.
    return yxcStringUtilImpl::Replace(text, from, to, all);
}

yxString yxcStringUtil::Replace(const yxString& text, char from, char to, bool all)
{
    return yxcStringUtilImpl::Replace(text, from, to, all);
}

yxString yxcStringUtil::Trim(const yxString& text, const yxString& set)
{
    // set names the characters to strip; the impl applies it at both ends, and TrimLeft and
    // TrimRight apply it at one end.
    return yxcStringUtilImpl::Trim(text, set);
}

yxString yxcStringUtil::TrimLeft(const yxString& text, const yxString& set)
{
    return yxcStringUtilImpl::TrimLeft(text, set);
}

yxString yxcStringUtil::TrimRight(const yxString& text, const yxString& set)
{
    return yxcStringUtilImpl::TrimRight(text, set);
}

void yxcStringUtil::GetNameAndValue(const yxString& text, yxString& name, yxString& value,
                                    const yxString& separator)
{
    // separator picks where name and value split; both outputs are written by the impl.
    yxcStringUtilImpl::GetNameAndValue(text, name, value, separator);
}

yxString yxcStringUtil::GetValue(const yxString& text, const yxString& separator)
{
    return yxcStringUtilImpl::GetValue(text, separator);
}

bool yxcStringUtil::StrSafeCopy(char* dst, uint32_t dstSize, const char* src, uint32_t srcLen)
{
    // The destination size and source length are passed as separate limits, and the bool reports
    // whether the impl finished the copy.
    return yxcStringUtilImpl::StrSafeCopy(dst, dstSize, src, srcLen);
}

std::wstring yxcStringUtil::MbsToWcs(const yxString& text, const std::locale& loc)
{
    // MbsToWcs and WcsToMbs convert through the locale given, so the same bytes can decode
    // differently under another locale.
    return yxcStringUtilImpl::MbsToWcs(text, loc);
}

yxString yxcStringUtil::WcsToMbs(const std::wstring& text, const std::locale& loc)
{
    return yxcStringUtilImpl::WcsToMbs(text, loc);
}

std::wstring yxcStringUtil::Utf8To16(const yxString& text)
{
    // The UTF conversions take no locale; the UTF-16 and UTF-32 forms are both carried in
    // std::wstring.
    return yxcStringUtilImpl::Utf8To16(text);
}

std::wstring yxcStringUtil::Utf8To32(const yxString& text)
{
    return yxcStringUtilImpl::Utf8To32(text);
}

yxString yxcStringUtil::Utf16To8(const std::wstring& text)
{
    return yxcStringUtilImpl::Utf16To8(text);
}

std::wstring yxcStringUtil::Utf16To32(const std::wstring& text)
{
    return yxcStringUtilImpl::Utf16To32(text);
}

yxString yxcStringUtil::Utf32To8(const std::wstring& text)
{
    return yxcStringUtilImpl::Utf32To8(text);
}

std::wstring yxcStringUtil::Utf32To16(const std::wstring& text)
{
    return yxcStringUtilImpl::Utf32To16(text);
}

yxString yxcStringUtil::MbsToyxString(const yxString& text, const std::locale& loc)
{
    // The multibyte, UTF and wide forms are converted to and from yxString by the impl; the locale
    // variants again depend on the caller's locale.
    return yxcStringUtilImpl::MbsToyxString(text, loc);
}

yxString yxcStringUtil::yxStringToMbs(const yxString& text, const std::locale& loc)
{
    return yxcStringUtilImpl::yxStringToMbs(text, loc);
}

yxString yxcStringUtil::Utf8ToyxString(const yxString& text)
{
    return yxcStringUtilImpl::Utf8ToyxString(text);
}

yxString yxcStringUtil::yxStringToUtf8(const yxString& text)
{
    return yxcStringUtilImpl::yxStringToUtf8(text);
}

yxString yxcStringUtil::WcsToyxString(const std::wstring& text, const std::locale& loc)
{
    return yxcStringUtilImpl::WcsToyxString(text, loc);
}

std::wstring yxcStringUtil::yxStringToWcs(const yxString& text, const std::locale& loc)
{
    return yxcStringUtilImpl::yxStringToWcs(text, loc);
}

yxString yxcStringUtil::Utf16ToyxString(const std::wstring& text)
{
    return yxcStringUtilImpl::Utf16ToyxString(text);
}

yxString yxcStringUtil::Utf32ToyxString(const std::wstring& text)
{
    return yxcStringUtilImpl::Utf32ToyxString(text);
}

std::wstring yxcStringUtil::yxStringToUtf16(const yxString& text)
{
    return yxcStringUtilImpl::yxStringToUtf16(text);
}

std::wstring yxcStringUtil::yxStringToUtf32(const yxString& text)
{
    return yxcStringUtilImpl::yxStringToUtf32(text);
}

int16_t yxcStringUtil::ToyxInt16(const yxString& text, yxeStringNumBase base)
{
    // base is a yxeStringNumBase value that tells the impl how to read the digits; VersionCompare,
    // for instance, passes yxNUMBASE_DEC.
    return yxcStringUtilImpl::ToyxInt16(text, base);
}

uint16_t yxcStringUtil::ToyxUInt16(const yxString& text, yxeStringNumBase base)
{
    return yxcStringUtilImpl::ToyxUInt16(text, base);
}

int32_t yxcStringUtil::ToyxInt32(const yxString& text, yxeStringNumBase base)
{
    return yxcStringUtilImpl::ToyxInt32(text, base);
}

uint32_t yxcStringUtil::ToyxUInt32(const yxString& text, yxeStringNumBase base)
{
    return yxcStringUtilImpl::ToyxUInt32(text, base);
}

int64_t yxcStringUtil::ToyxInt64(const yxString& text, yxeStringNumBase base)
{
    return yxcStringUtilImpl::ToyxInt64(text, base);
}

uint64_t yxcStringUtil::ToyxUInt64(const yxString& text, yxeStringNumBase base)
{
    return yxcStringUtilImpl::ToyxUInt64(text, base);
}

double yxcStringUtil::ToyxDouble(const yxString& text, yxeStringNumBase base)
{
    // The floating parsers also take a base, passed to the impl like the integer ones.
    return yxcStringUtilImpl::ToyxDouble(text, base);
}

float yxcStringUtil::ToyxFloat(const yxString& text, yxeStringNumBase base)
{
    return yxcStringUtilImpl::ToyxFloat(text, base);
}

yxString yxcStringUtil::ToyxString(int16_t value)
{
    // Each integer width has its own overload, so the argument's type chooses the impl conversion.
    return yxcStringUtilImpl::ToyxString(value);
}

yxString yxcStringUtil::ToyxString(uint16_t value)
{
    return yxcStringUtilImpl::ToyxString(value);
}

yxString yxcStringUtil::ToyxString(int32_t value)
{
    return yxcStringUtilImpl::ToyxString(value);
}

yxString yxcStringUtil::ToyxString(uint32_t value)
{
    return yxcStringUtilImpl::ToyxString(value);
}

yxString yxcStringUtil::ToyxString(int64_t value)
{
    return yxcStringUtilImpl::ToyxString(value);
}

yxString yxcStringUtil::ToyxString(uint64_t value)
{
    return yxcStringUtilImpl::ToyxString(value);
}

yxString yxcStringUtil::ToyxString(double value)
{
    return yxcStringUtilImpl::ToyxString(value);
}

yxString yxcStringUtil::ToyxString(const unsigned char* bytes, uint32_t count)
{
    // Converts count bytes starting at bytes; the caller must supply at least that many.
    return yxcStringUtilImpl::ToyxString(bytes, count);
}

bool yxcStringUtil::ToHex(const yxString& text, unsigned char* buffer, uint32_t& length)
{
    // length is passed by reference, so the impl may read it and also update it along with buffer.
    return yxcStringUtilImpl::ToHex(text, buffer, length);
}

} // namespace cmn
} // namespace yx
