#include "yxCore/yxfCore.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace yx {
namespace cmn {

namespace {
constexpr int kPipePiece = 80;
} // namespace

bool yxfExecuteCommand(const char* command, yxString& output)
{
    output.clear();
    if (command == nullptr) {
        return false;
    }
    // "e": the pipe's descriptor is not passed on to later children of this process.
    FILE* pipe = ::popen(command, "re");
    if (pipe == nullptr) {
        return false;
    }
    char piece[kPipePiece] = {};
    while (std::fgets(piece, sizeof(piece), pipe) != nullptr) {
        output += piece;
    }
    // The command's exit status is the caller's business, not a failure of running it.
    static_cast<void>(::pclose(pipe));
    return true;
}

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
