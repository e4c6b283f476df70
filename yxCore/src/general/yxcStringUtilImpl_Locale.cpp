/*
 * Converts between narrow multibyte text and wide strings with the locale's codecvt<wchar_t, char,
 * mbstate_t> facet, each direction in one call into a buffer sized up front. The yxString forms
 * treat yxString as narrow text already: the multibyte and UTF-8 forms return their input, and the
 * wide forms delegate to MbsToWcs and WcsToMbs. Empty input and conversion errors give empty
 * strings.
 */
#include "general/yxcStringUtilImpl.h"

#include <algorithm>
#include <cwchar>
#include <limits>
#include <vector>

namespace yx {
namespace cmn {

namespace {
using WideCodecvt = std::codecvt<wchar_t, char, std::mbstate_t>;
} // namespace

std::wstring yxcStringUtilImpl::MbsToWcs(const yxString& text, const std::locale& loc)
{
    if (text.empty()) {
        return std::wstring();
    }
    const WideCodecvt& facet = std::use_facet<WideCodecvt>(loc);
    // A multibyte character never yields more than one wide element.
    std::vector<wchar_t> buffer(text.size());
    std::mbstate_t state{};
    const char* fromNext = nullptr;
    wchar_t* toNext = nullptr;
    // Only error counts as failure; a partial result returns what was converted up to toNext,
    // dropping an incomplete multibyte tail.
    const auto result = facet.in(state, text.data(), text.data() + text.size(), fromNext, buffer.data(),
                                 buffer.data() + buffer.size(), toNext);
    if (result == std::codecvt_base::error) {
        return std::wstring();
    }
    return std::wstring(buffer.data(), toNext);
}

yxString yxcStringUtilImpl::WcsToMbs(const std::wstring& text, const std::locale& loc)
{
    if (text.empty()) {
        return yxString();
    }
    const WideCodecvt& facet = std::use_facet<WideCodecvt>(loc);
    // max_length is the most bytes one wide element can need; clamping it to at least 1 keeps the
    // buffer from being sized zero for non-empty input.
    const size_t perElement = static_cast<size_t>(std::max(1, facet.max_length()));
    // Keeps the buffer size multiplication from overflowing size_t.
    if (text.size() > std::numeric_limits<size_t>::max() / perElement) {
        return yxString();
    }
    // For example, 3 wide elements with max_length 4 get a 12-byte buffer.
    std::vector<char> buffer(text.size() * perElement);
    std::mbstate_t state{};
    const wchar_t* fromNext = nullptr;
    char* toNext = nullptr;
    const auto result = facet.out(state, text.data(), text.data() + text.size(), fromNext, buffer.data(),
                                  buffer.data() + buffer.size(), toNext);
    if (result == std::codecvt_base::error) {
        return yxString();
    }
    // toNext marks the end of the bytes written; after a partial result the bytes that fit are
    // kept.
    return yxString(buffer.data(), toNext);
}

yxString yxcStringUtilImpl::MbsToyxString(const yxString& text, const std::locale&)
{
    // The locale is not used.
    return text;
}

yxString yxcStringUtilImpl::yxStringToMbs(const yxString& text, const std::locale&)
{
    return text;
}

yxString yxcStringUtilImpl::Utf8ToyxString(const yxString& text)
{
    return text;
}

yxString yxcStringUtilImpl::yxStringToUtf8(const yxString& text)
{
    return text;
}

yxString yxcStringUtilImpl::WcsToyxString(const std::wstring& text, const std::locale& loc)
{
    // Same result as WcsToMbs, errors included.
    return WcsToMbs(text, loc);
}

std::wstring yxcStringUtilImpl::yxStringToWcs(const yxString& text, const std::locale& loc)
{
    return MbsToWcs(text, loc);
}

} // namespace cmn
} // namespace yx
