#include "yxCore/yxfCore.h"

#include <ctime>

namespace yx {
namespace cmn {

bool yxfLocalTime(struct tm* out, const time_t* stamp)
{
    if (out == nullptr || stamp == nullptr) {
        return false;
    }
    // localtime_r need not look at TZ again (glibc's reads it once per process); tzset makes
    // the result follow TZ as it is now, as localtime does. An unchanged TZ costs a compare.
    ::tzset();
    struct tm fields {};
    if (::localtime_r(stamp, &fields) == nullptr) {
        return false;
    }
    *out = fields;
    return true;
}

bool yxfGmTime(struct tm* out, const time_t* stamp)
{
    if (out == nullptr || stamp == nullptr) {
        return false;
    }
    struct tm fields {};
    if (::gmtime_r(stamp, &fields) == nullptr) {
        return false;
    }
    *out = fields;
    return true;
}

} // namespace cmn
} // namespace yx
