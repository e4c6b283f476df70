/*
 * Compares two version strings field by field and reports the result as one of five integer codes.
 * Each string picks its own separator, so a dotted version can be compared with a comma-separated
 * one. Fields are read as unsigned decimal numbers and compared in order. When all shared fields
 * match, the string with more fields counts as greater.
 */
#include "yxCore/yxcFileUtil.h"

#include "yxCore/yxcStringList.h"
#include "yxCore/yxcStringUtil.h"

#include <algorithm>

namespace yx {
namespace cmn {

namespace {

// Return codes of VersionCompare; the last two mean that no comparison was made.
constexpr int32_t kVersionEqual = 0;
constexpr int32_t kFirstGreater = 1;
constexpr int32_t kSecondGreater = 2;
constexpr int32_t kFirstEmpty = 3;
constexpr int32_t kBadSeparator = 4;

// "." or ","; empty when the text has neither or both.
yxString ChooseSeparator(const yxString& version)
{
    const bool dot = version.find('.') != yxString::npos;
    const bool comma = version.find(',') != yxString::npos;
    // Equal flags mean the text has neither character or has both, so no single separator can be
    // chosen.
    if (dot == comma) {
        return yxString();
    }
    return dot ? "." : ",";
}

} // namespace

int32_t yxcFileUtil::VersionCompare(const yxString& first, const yxString& second)
{
    // Only the first string is tested for emptiness; an empty second string has no separator and
    // yields kBadSeparator.
    if (first.empty()) {
        return kFirstEmpty;
    }
    const yxString firstSeparator = ChooseSeparator(first);
    const yxString secondSeparator = ChooseSeparator(second);
    if (firstSeparator.empty() || secondSeparator.empty()) {
        return kBadSeparator;
    }
    yxcStringList firstParts;
    yxcStringList secondParts;
    firstParts.SetText(first, firstSeparator);
    secondParts.SetText(second, secondSeparator);

    const int32_t firstCount = firstParts.GetCount();
    const int32_t secondCount = secondParts.GetCount();
    // Only the fields both strings have are compared numerically; for example "1.10" against "1.9"
    // compares 10 with 9 and returns kFirstGreater.
    const int32_t shared = std::min(firstCount, secondCount);
    for (int32_t i = 0; i < shared; ++i) {
        const uint32_t a = yxcStringUtil::ToyxUInt32(firstParts.GetString(i), yxNUMBASE_DEC);
        // Each field is converted as an unsigned decimal number, so "1.02" and "1.2" compare as
        // equal.
        const uint32_t b = yxcStringUtil::ToyxUInt32(secondParts.GetString(i), yxNUMBASE_DEC);
        if (a != b) {
            return a > b ? kFirstGreater : kSecondGreater;
        }
    }
    if (firstCount == secondCount) {
        return kVersionEqual;
    }
    // Example: "1.2" and "1.2.0" match on both shared fields, and 2 fields against 3 returns
    // kSecondGreater.
    return firstCount > secondCount ? kFirstGreater : kSecondGreater;
}

} // namespace cmn
} // namespace yx
