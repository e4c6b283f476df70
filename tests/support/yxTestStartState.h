// What a program that tests start sees of how it was started, as "key=value" lines: its
// arguments, executable, whole environment, umask, working folder, descriptors, signal state and
// session. The probes that record it are tiny programs of their own, so this is header-only.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace yxtest {

// The first word of a line of /proc/self/status, "?" when it has none.
inline std::string StatusWord(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            std::istringstream value(line.substr(key.size() + 1));
            std::string word;
            value >> word;
            return word;
        }
    }
    return "?";
}

inline std::string LinkTarget(const std::string& path)
{
    char target[PATH_MAX] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

// The open descriptors, ascending and comma-separated.
inline std::string OpenDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return "?";
    }
    std::vector<int> fds;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && std::stoi(name) != dirfd(dir)) {
            fds.push_back(std::stoi(name));
        }
    }
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    std::string list;
    for (const int fd : fds) {
        list += (list.empty() ? "" : ",") + std::to_string(fd);
    }
    return list;
}

// The lines, exe being what the program takes for its own executable.
inline std::string StartState(int argc, char** argv, char** envp, const std::string& exe)
{
    std::ostringstream state;
    state << "argc=" << argc << "\n"
          << "argv0=" << (argc > 0 ? argv[0] : "") << "\n"
          << "exe=" << exe << "\n";
    for (char** e = envp; *e != nullptr; ++e) {
        // A coverage build's profiling runtime marks its own start in this process's environment;
        // that entry was not handed over by whoever started this program.
        if (std::strncmp(*e, "__LLVM_PROFILE_RT_", 18) == 0) {
            continue;
        }
        state << "env=" << *e << "\n";
    }
    const mode_t mask = umask(0);
    umask(mask);
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mask));
    char cwd[PATH_MAX] = {};
    state << "umask=" << octal << "\n"
          << "cwd=" << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << "\n"
          << "fds=" << OpenDescriptors() << "\n"
          << "fd0=" << LinkTarget("/proc/self/fd/0") << "\n"
          << "sigblk=" << StatusWord("SigBlk") << "\n"
          << "sigign=" << StatusWord("SigIgn") << "\n"
          << "session=" << (getsid(0) == getpid() ? "own" : "inherited") << "\n";
    return state.str();
}

} // namespace yxtest
