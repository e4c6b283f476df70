/*
 * Maps case through a locale's ctype<char> facet and compares strings byte by byte; the case-blind
 * comparison lowers both sides and then reuses the case-sensitive one.
 */
#include "general/yxcStringUtilImpl.h"

#include <algorithm>

namespace yx {
namespace cmn {

yxString yxcStringUtilImpl::ToUpper(const yxString& text, const std::locale& loc)
{
    yxString result(text);
    if (!result.empty()) {
        // Maps the copy in place, char by char, so only single-byte case pairs change.
        std::use_facet<std::ctype<char>>(loc).toupper(&result[0], &result[0] + result.size());
    }
    return result;
}

yxString yxcStringUtilImpl::ToLower(const yxString& text, const std::locale& loc)
{
    yxString result(text);
    if (!result.empty()) {
        std::use_facet<std::ctype<char>>(loc).tolower(&result[0], &result[0] + result.size());
    }
    return result;
}

int yxcStringUtilImpl::CompareCase(const yxString& a, const yxString& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Bytes are compared unsigned, so values from 0x80 up sort after ASCII.
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // When the common part is equal the shorter string is smaller: "ab" comes before "abc".
    return a.size() < b.size() ? -1 : 1;
}

int yxcStringUtilImpl::CompareNoCase(const yxString& a, const yxString& b, const std::locale& loc)
{
    // Both sides are lowered first, so "ABC" and "abc" compare equal and order follows the
    // lowercase bytes.
    return CompareCase(ToLower(a, loc), ToLower(b, loc));
}

} // namespace cmn
} // namespace yx
