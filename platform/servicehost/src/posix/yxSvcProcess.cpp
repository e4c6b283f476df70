#include "plat/yxSvcProcess.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace yx {
namespace plat {

namespace {

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};

constexpr char kDeleted[] = " (deleted)";

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The boot time in seconds since the epoch, from /proc/stat's "btime" line; 0 when unknown.
int64_t BootTime()
{
    const FilePtr stat(std::fopen("/proc/stat", "re"));
    char line[512];
    while (stat && std::fgets(line, sizeof line, stat.get()) != nullptr) {
        long long value = 0;
        if (std::sscanf(line, "btime %lld", &value) == 1) {
            return value;
        }
    }
    return 0;
}

// pid's parent and when pid started, in seconds since the epoch (0 when unknown):
// /proc/<pid>/stat's field 4 and field 22, the latter in clock ticks since boot. The command
// name (field 2) may hold spaces and parentheses, so the fields are counted from the last ')'.
bool ReadStat(pid_t pid, int64_t boot, pid_t& parent, int64_t& started)
{
    const FilePtr stat(std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re"));
    char text[1024];
    const size_t got = stat ? std::fread(text, 1, sizeof text - 1, stat.get()) : 0;
    text[got] = '\0';
    const char* after = std::strrchr(text, ')');
    if (after == nullptr) {
        return false;
    }
    // From the space before field 3: field 4 follows the next space.
    const char* at = std::strchr(after + 1, ' ');
    at = at == nullptr ? nullptr : std::strchr(at + 1, ' ');
    if (at == nullptr) {
        return false;
    }
    parent = static_cast<pid_t>(std::strtol(at, nullptr, 10));
    // On to the space before field 22.
    for (int field = 5; field <= 22 && at != nullptr; ++field) {
        at = std::strchr(at + 1, ' ');
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    if (at != nullptr && ticks > 0 && boot != 0) {
        started = boot + std::strtoll(at, nullptr, 10) / ticks;
    }
    return true;
}

std::string UtcText(int64_t when)
{
    const time_t t = static_cast<time_t>(when);
    struct tm parts {};
    char text[32] = "";
    if (gmtime_r(&t, &parts) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) {
        return std::string();
    }
    return text;
}

} // namespace

std::vector<yxsRunningProcess> yxfProcessesRunning(const std::string& executable)
{
    std::vector<yxsRunningProcess> found;
    std::vector<pid_t> parents; // found[i]'s parent
    const std::unique_ptr<DIR, DirClose> proc(opendir("/proc"));
    if (!proc) {
        return found;
    }
    const int64_t boot = BootTime();
    for (const dirent* entry = readdir(proc.get()); entry != nullptr; entry = readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        char target[4096];
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        const ssize_t n = readlink(link.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) {
            continue; // a kernel thread, a process that ended, or one this user may not look at
        }
        const std::string exe(target, static_cast<size_t>(n));
        const bool replaced = exe == executable + kDeleted;
        if (exe != executable && !replaced) {
            continue;
        }
        yxsRunningProcess process;
        process.pid = static_cast<pid_t>(pid);
        process.executableReplaced = replaced;
        pid_t parent = 0;
        if (ReadStat(process.pid, boot, parent, process.started) && process.started != 0) {
            process.startedText = UtcText(process.started);
        }
        found.push_back(process);
        parents.push_back(parent);
    }
    // A process of the executable whose parent is one too is that service's own worker (a
    // helper forks its sender checker), not a service of its own.
    std::vector<yxsRunningProcess> services;
    for (size_t i = 0; i < found.size(); ++i) {
        const pid_t parent = parents[i];
        const bool worker = std::any_of(found.begin(), found.end(),
                                        [parent](const yxsRunningProcess& p) { return p.pid == parent; });
        if (!worker) {
            services.push_back(found[i]);
        }
    }
    found.swap(services);
    std::sort(found.begin(), found.end(),
              [](const yxsRunningProcess& a, const yxsRunningProcess& b) { return a.pid < b.pid; });
    return found;
}

yxsMappedFile yxfProcessMapsFile(pid_t pid, const std::string& path)
{
    yxsMappedFile mapped;
    const FilePtr maps(std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "re"));
    struct stat now {};
    const bool exists = stat(path.c_str(), &now) == 0;
    // The kernel names a mapping by its file's own path, however it was spelt when opened.
    std::string named = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        named = real;
        std::free(real);
    }
    // "address perms offset major:minor inode pathname"; a line longer than the buffer (a path
    // near PATH_MAX) is read in pieces, none of which parses as a mapping of path.
    char line[4096 + 256];
    while (maps && std::fgets(line, sizeof line, maps.get()) != nullptr) {
        unsigned int devMajor = 0;
        unsigned int devMinor = 0;
        unsigned long long inode = 0;
        int name = 0;
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu %n", &devMajor, &devMinor, &inode, &name) != 3 ||
            name == 0) {
            continue;
        }
        std::string mappedPath(line + name);
        if (!mappedPath.empty() && mappedPath.back() == '\n') {
            mappedPath.pop_back();
        }
        const bool deleted = EndsWith(mappedPath, kDeleted) && mappedPath != named;
        if (deleted) {
            mappedPath.resize(mappedPath.size() - std::strlen(kDeleted));
        }
        if (mappedPath != named) {
            continue;
        }
        mapped.found = true;
        mapped.sameFile = !deleted && exists && major(now.st_dev) == devMajor &&
                          minor(now.st_dev) == devMinor && now.st_ino == inode;
        return mapped;
    }
    return mapped;
}

} // namespace plat
} // namespace yx
