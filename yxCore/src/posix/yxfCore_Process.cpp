#include "yxCore/yxfCore.h"

#include <cstdio>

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

} // namespace cmn
} // namespace yx
