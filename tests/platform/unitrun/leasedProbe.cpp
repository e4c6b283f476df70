// A program for the leased-run tests that records how it was started, to "<argv[0]>.state":
// its arguments, executable, whole environment, umask, working folder, descriptors, signal
// state and session. Only what the caller passed reaches it, so the file goes beside the path.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string StatusLine(const std::string& key)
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

std::string Link(const std::string& path)
{
    char target[PATH_MAX] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

std::string OpenDescriptors()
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

} // namespace

int main(int argc, char** argv, char** envp)
{
    if (argc < 1) {
        return 1;
    }
    std::ostringstream state;
    state << "argc=" << argc << "\n"
          << "argv0=" << argv[0] << "\n"
          << "exe=" << Link("/proc/self/exe") << "\n";
    for (char** e = envp; *e != nullptr; ++e) {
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
          << "fd0=" << Link("/proc/self/fd/0") << "\n"
          << "sigblk=" << StatusLine("SigBlk") << "\n"
          << "sigign=" << StatusLine("SigIgn") << "\n"
          << "session=" << (getsid(0) == getpid() ? "own" : "inherited") << "\n";
    std::ofstream(std::string(argv[0]) + ".state") << state.str();
    return 0;
}
