#include "yxCore/yxfCore.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace yx {
namespace cmn {

namespace {

// localtime_r need not look at TZ again (glibc's reads it once per process), so the zone is set
// again whenever TZ differs from what the last conversion saw. Only then: with TZ unset, glibc's
// tzset reads /etc/localtime again on every call, which would cost each conversion many times
// its own work.
void FollowZoneSetting()
{
    static std::mutex lock;
    static bool seen = false;
    static bool wasSet = false;
    static std::string last;
    const char* zone = std::getenv("TZ");
    const std::lock_guard<std::mutex> guard(lock);
    if (seen && wasSet == (zone != nullptr) && (zone == nullptr || last == zone)) {
        return;
    }
    ::tzset();
    seen = true;
    wasSet = zone != nullptr;
    last = zone != nullptr ? zone : "";
}

} // namespace

bool yxfLocalTime(struct tm* out, const time_t* stamp)
{
    if (out == nullptr || stamp == nullptr) {
        return false;
    }
    FollowZoneSetting();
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
