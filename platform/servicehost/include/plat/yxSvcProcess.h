// The processes that run a service's executable now, and what they hold mapped, for tools that
// explain a service. Reads /proc only; what it cannot read (another user's process, for anyone
// but root) it leaves out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

struct yxsRunningProcess {
    pid_t pid = 0;
    int64_t started = 0;             // when it started, in seconds since the epoch
    std::string startedText;         // the same as "2026-12-14 10:00:00 UTC"
    bool executableReplaced = false; // its executable has since been removed or replaced
};

// Every process whose executable is executable (an absolute path), in the order of their pids.
// A process whose executable was removed or replaced after it started is one of them too
// (/proc/<pid>/exe then names the path with " (deleted)"). A process whose parent runs the
// executable too is left out: it is a worker of that process (the helper's sender checker).
std::vector<yxsRunningProcess> yxfProcessesRunning(const std::string& executable);

// What process pid holds mapped of the file at path (a library it loaded): found when any
// mapping names path; sameFile when that mapping is the file found at path now (its device and
// inode), false when the file there was replaced or removed since it was mapped.
struct yxsMappedFile {
    bool found = false;
    bool sameFile = false;
};
yxsMappedFile yxfProcessMapsFile(pid_t pid, const std::string& path);

} // namespace plat
} // namespace yx
