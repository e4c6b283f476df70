#include "yxCore/yxfCore.h"

#include <cerrno>
#include <ctime>

namespace yx {
namespace cmn {

void yxfSleep(uint32_t milliseconds)
{
    // nanosleep takes the whole 32-bit range where a microsecond count would wrap, and
    // resumes after a signal so the thread sleeps as long as asked.
    struct timespec remaining {};
    remaining.tv_sec = static_cast<time_t>(milliseconds / 1000u);
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

} // namespace cmn
} // namespace yx
