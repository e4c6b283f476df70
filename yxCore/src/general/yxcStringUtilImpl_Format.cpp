/*
 * Formats printf-style text under a fixed cap: both Format overloads hand their arguments to
 * _yxfFormatArgList with ms_nFormatMax.
 */
#include "general/yxcStringUtilImpl.h"

#include <cstdio>
#include <vector>

namespace yx {
namespace cmn {

yxString _yxfFormatArgList(const char* format, va_list args, uint32_t maximum)
{
    if (format == nullptr) {
        return yxString();
    }
    // The extra byte holds the terminator, so up to maximum characters survive; vsnprintf cuts
    // longer output.
    std::vector<char> buffer(static_cast<size_t>(maximum) + 1, '\0');
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // A formatting error leaves the buffer's contents unspecified: report it as no text.
    if (written <= 0) {
        return yxString();
    }
    // Built from the NUL-terminated buffer, so the text stops at any NUL the format wrote, such as
    // %c with 0.
    return yxString(buffer.data());
}

yxString yxcStringUtilImpl::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    yxString text = _yxfFormatArgList(format, args, ms_nFormatMax);
    va_end(args);
    return text;
}

yxString yxcStringUtilImpl::Format(const char* format, va_list args)
{
    return _yxfFormatArgList(format, args, ms_nFormatMax);
}

} // namespace cmn
} // namespace yx
