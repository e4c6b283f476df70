#include "yxCore/yxfCore.h"

#include <ctime>

namespace yx {
namespace cmn {

bool yxfLocalTime(struct tm* out, const time_t* stamp)
{
    if (out == nullptr || stamp == nullptr) {
        return false;
    }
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
