/*
 * Substring, replace and trim helpers over yxString, a name/value splitter and a bounded copy into
 * a C buffer. Each function works only on its arguments and returns a new string or fills its
 * outputs, so calls may come in any order. Counts past the end are clamped, and positions past it
 * are checked first so that substr never throws.
 */
#include "general/yxcStringUtilImpl.h"

namespace yx {
namespace cmn {

yxString yxcStringUtilImpl::Left(const yxString& text, uint32_t count)
{
    // substr clamps the count, so Left("abc", 10) gives "abc".
    return text.substr(0, count);
}

yxString yxcStringUtilImpl::Right(const yxString& text, uint32_t count)
{
    // Without this check size() - count would wrap below zero; Right("abc", 5) gives "abc", while
    // Right("abc", 2) starts at 1 and gives "bc".
    if (count >= text.size()) {
        return text;
    }
    return text.substr(text.size() - count);
}

yxString yxcStringUtilImpl::Mid(const yxString& text, uint32_t pos, uint32_t count)
{
    // A position equal to the size also gives an empty string; the count is clamped, so
    // Mid("abcdef", 4, 9) gives "ef".
    if (pos >= text.size()) {
        return yxString();
    }
    return text.substr(pos, count);
}

yxString yxcStringUtilImpl::Replace(const yxString& text, const yxString& from, const yxString& to, bool all)
{
    // An empty pattern would match at every position without ever moving start on.
    if (from.empty()) {
        return text;
    }
    yxString result;
    size_t start = 0;
    size_t found = text.find(from);
    // Built from the original text, so replacement text is never searched again.
    while (found != yxString::npos) {
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
        // With all false only the first match is swapped: Replace("aXbX", "X", "-", false) gives
        // "a-bX".
        if (!all) {
            break;
        }
        found = text.find(from, start);
    }
    result.append(text, start, yxString::npos);
    return result;
}

yxString yxcStringUtilImpl::Replace(const yxString& text, char from, char to, bool all)
{
    yxString result(text);
    if (from == '\0') {
        return result;
    }
    for (char& c : result) {
        if (c == from) {
            c = to;
            if (!all) {
                break;
            }
        }
    }
    return result;
}

yxString yxcStringUtilImpl::Trim(const yxString& text, const yxString& set)
{
    if (text.empty() || set.empty()) {
        return text;
    }
    const size_t first = text.find_first_not_of(set);
    if (first == yxString::npos) {
        return text;
    }
    const size_t last = text.find_last_not_of(set);
    // The last kept character is found whenever the first one is, so the length is at least 1: "
    // ab " with set " " gives first 2, last 3 and length 2, so "ab".
    return text.substr(first, last - first + 1);
}

yxString yxcStringUtilImpl::TrimLeft(const yxString& text, const yxString& set)
{
    if (text.empty() || set.empty()) {
        return text;
    }
    const size_t first = text.find_first_not_of(set);
    if (first == yxString::npos) {
        return text;
    }
    return text.substr(first);
}

yxString yxcStringUtilImpl::TrimRight(const yxString& text, const yxString& set)
{
    if (text.empty() || set.empty()) {
        return text;
    }
    const size_t last = text.find_last_not_of(set);
    if (last == yxString::npos) {
        return text;
    }
    // last + 1 is the kept length: "ab  " gives last 1 and so "ab".
    return text.substr(0, last + 1);
}

// Splits at the first separator, so "a=b=c" with "=" gives name "a" and value "b=c"; without a
// separator the whole text is the name and the value is empty. Empty text or an empty separator
// leaves both outputs untouched.
void yxcStringUtilImpl::GetNameAndValue(const yxString& text, yxString& name, yxString& value,
                                        const yxString& separator)
{
    if (text.empty() || separator.empty()) {
        return;
    }
    // Both parts are taken before either output is written: text may be one of them.
    const size_t found = text.find(separator);
    yxString newName = found == yxString::npos ? text : text.substr(0, found);
    yxString newValue = found == yxString::npos ? yxString() : text.substr(found + separator.size());
    name.swap(newName);
    value.swap(newValue);
}

yxString yxcStringUtilImpl::GetValue(const yxString& text, const yxString& separator)
{
    if (text.empty() || separator.empty()) {
        return yxString();
    }
    // This splits at the last separator, so "a=b=c" gives "c"; when there is no separator the
    // whole text comes back.
    const size_t found = text.rfind(separator);
    if (found == yxString::npos) {
        return text;
    }
    return text.substr(found + separator.size());
}

// All dstSize bytes are cleared first, so even a refused copy leaves an empty C string. srcLen
// must be below dstSize to leave room for the terminator, so 8 bytes into an 8-byte buffer are
// refused. Copying also stops early at a NUL in src.
bool yxcStringUtilImpl::StrSafeCopy(char* dst, uint32_t dstSize, const char* src, uint32_t srcLen)
{
    if (dstSize == 0 || dst == nullptr || src == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < dstSize; ++i) {
        dst[i] = '\0';
    }
    if (srcLen >= dstSize) {
        return false;
    }
    for (uint32_t i = 0; i < srcLen && src[i] != '\0'; ++i) {
        dst[i] = src[i];
    }
    return true;
}

} // namespace cmn
} // namespace yx
