/*
 * Checks the small strftime subset that the date-time types accept, and formats a tm record with
 * it under the "C" locale.
 */
#include "general/yxfDateTimeFormat.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace yx {
namespace cmn {

bool _yxfCheckDateTimeFormat(const char* format)
{
    if (format == nullptr) {
        return false;
    }
    if (format[0] == '\0') {
        return true;
    }
    bool sawSpecifier = false;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        const char next = p[1];
        // strchr also finds the terminating NUL, so without the next != '\0' test a lone "%" at
        // the end would pass.
        if (std::strchr("YmdHMSAB", next) != nullptr && next != '\0') {
            ++p;
        } else if (next == '#' && p[2] == 'c') {
            p += 2;
        } else {
            return false;
        }
        sawSpecifier = true;
    }
    return sawSpecifier;
}

yxString _yxfFormatTM(const yxString& format, const struct tm& record)
{
    // English names even in a process that has set another locale; created once, kept for the
    // process's life.
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (classic == static_cast<locale_t>(nullptr)) {
        return yxString();
    }
    char buffer[128];
    // strftime_l returns 0 both when the text and its terminator do not fit in 128 bytes and when
    // the result is empty, so both cases give an empty string.
    const size_t length = ::strftime_l(buffer, sizeof(buffer), format.c_str(), &record, classic);
    return yxString(buffer, length);
}

} // namespace cmn
} // namespace yx
