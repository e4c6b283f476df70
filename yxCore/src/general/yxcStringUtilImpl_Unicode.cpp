/*
 * Converts text between UTF-8 held in yxString and UTF-16 or UTF-32 held one unit per wchar_t in
 * std::wstring. Each conversion copies its input into a vector of the converter's unit type, runs
 * one yxUnicodeConvert routine through convertAll, then copies the result back out. Ill-formed
 * input gives an empty string, never a partial one. The yxString-named functions forward to the
 * UTF-8 ones.
 */
#include "general/yxcStringUtilImpl.h"

#include "yxUnicodeConvert.h"

#include <limits>
#include <vector>

namespace yx {
namespace cmn {

namespace {

// Runs one strict conversion over the whole input into a buffer of perUnit target units per
// source unit, which always suffices for well-formed input. Any result other than success
// leaves out empty: callers never see part of an ill-formed text.
template <typename S, typename T, typename Routine>
void convertAll(const std::vector<S>& source, size_t perUnit, Routine routine, std::vector<T>& out)
{
    out.clear();
    // The guard keeps source.size() * perUnit * sizeof(T) within size_t before the buffer is
    // sized; empty input also ends here, with out left empty.
    if (source.empty() || source.size() > std::numeric_limits<size_t>::max() / sizeof(T) / perUnit) {
        return;
    }
    std::vector<T> target(source.size() * perUnit);
    const S* from = source.data();
    T* to = target.data();
    if (routine(&from, source.data() + source.size(), &to, target.data() + target.size(), yxUNI_STRICT) !=
        yxUNI_OK) {
        return;
    }
    // The routine moves to just past the last unit it wrote, so this difference is the real output
    // length.
    target.resize(static_cast<size_t>(to - target.data()));
    out.swap(target);
}

std::vector<yxUTF8> bytesOf(const yxString& text)
{
    return std::vector<yxUTF8>(text.begin(), text.end());
}

// A UTF-16 element outside 0..0xFFFF is no code unit at all; such input is refused whole.
bool unitsOf(const std::wstring& text, std::vector<yxUTF16>& units)
{
    units.reserve(text.size());
    for (const wchar_t element : text) {
        if (element < 0 || static_cast<uint32_t>(element) > 0xFFFF) {
            return false;
        }
        units.push_back(static_cast<yxUTF16>(element));
    }
    return true;
}

std::vector<yxUTF32> pointsOf(const std::wstring& text)
{
    std::vector<yxUTF32> points;
    points.reserve(text.size());
    for (const wchar_t element : text) {
        points.push_back(static_cast<yxUTF32>(element));
    }
    return points;
}

yxString textOf(const std::vector<yxUTF8>& bytes)
{
    return yxString(bytes.begin(), bytes.end());
}

template <typename T>
std::wstring wideOf(const std::vector<T>& units)
{
    std::wstring wide;
    wide.reserve(units.size());
    for (const T unit : units) {
        // Each unit fills one wchar_t, so a UTF-16 surrogate pair stays as two elements.
        wide.push_back(static_cast<wchar_t>(unit));
    }
    return wide;
}

} // namespace

std::wstring yxcStringUtilImpl::Utf8To16(const yxString& text)
{
    std::vector<yxUTF16> out;
    // One target unit per byte is enough: a 4-byte UTF-8 sequence gives only 2 UTF-16 units.
    convertAll(bytesOf(text), 1, ConvertUTF8toUTF16, out);
    return wideOf(out);
}

std::wstring yxcStringUtilImpl::Utf8To32(const yxString& text)
{
    std::vector<yxUTF32> out;
    convertAll(bytesOf(text), 1, ConvertUTF8toUTF32, out);
    return wideOf(out);
}

yxString yxcStringUtilImpl::Utf16To8(const std::wstring& text)
{
    std::vector<yxUTF16> units;
    std::vector<yxUTF8> out;
    // When a unit is out of range the conversion is skipped, and out stays empty.
    if (unitsOf(text, units)) {
        // 3 bytes per unit covers the worst case: a single unit gives at most 3 bytes, and a
        // surrogate pair gives 4 bytes for its 2 units.
        convertAll(units, 3, ConvertUTF16toUTF8, out);
    }
    return textOf(out);
}

std::wstring yxcStringUtilImpl::Utf16To32(const std::wstring& text)
{
    std::vector<yxUTF16> units;
    std::vector<yxUTF32> out;
    if (unitsOf(text, units)) {
        convertAll(units, 1, ConvertUTF16toUTF32, out);
    }
    return wideOf(out);
}

yxString yxcStringUtilImpl::Utf32To8(const std::wstring& text)
{
    std::vector<yxUTF8> out;
    // A code point takes at most 4 UTF-8 bytes.
    convertAll(pointsOf(text), 4, ConvertUTF32toUTF8, out);
    return textOf(out);
}

std::wstring yxcStringUtilImpl::Utf32To16(const std::wstring& text)
{
    std::vector<yxUTF16> out;
    // A point above 0xFFFF becomes a surrogate pair, hence 2 units per point.
    convertAll(pointsOf(text), 2, ConvertUTF32toUTF16, out);
    return wideOf(out);
}

yxString yxcStringUtilImpl::Utf16ToyxString(const std::wstring& text)
{
    return Utf16To8(text);
}

yxString yxcStringUtilImpl::Utf32ToyxString(const std::wstring& text)
{
    return Utf32To8(text);
}

std::wstring yxcStringUtilImpl::yxStringToUtf16(const yxString& text)
{
    return Utf8To16(text);
}

std::wstring yxcStringUtilImpl::yxStringToUtf32(const yxString& text)
{
    return Utf8To32(text);
}

} // namespace cmn
} // namespace yx
