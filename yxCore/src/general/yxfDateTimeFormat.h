// The strftime subset shared by the date-time value and the time span.
#pragma once

#include <ctime>

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

// Accepts the empty format and formats whose every "%" starts "%Y", "%m", "%d", "%H", "%M",
// "%S", "%A", "%B" or "%#c"; rejects null and a non-empty format without any "%".
bool _yxfCheckDateTimeFormat(const char* format);

// strftime under the "C" locale, whatever the process's locale, into 128 bytes; an empty string
// when the text does not fit.
yxString _yxfFormatTM(const yxString& format, const struct tm& record);

} // namespace cmn
} // namespace yx
