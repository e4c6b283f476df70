// An uninstaller for the helper's tests that records how it was started: it finds its product
// folder through /proc/self/exe (as a real uninstaller finds its bundle), writes what it sees
// to <product>/uninstall.state and appends "genuine" to <product>/uninstall.record.
#include "kelTestNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kSuffix = keltest::kUninstSubpath;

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

// Field 7 of /proc/self/stat: the controlling terminal's device number, 0 for none.
std::string TerminalNumber()
{
    std::ifstream in("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 7 && rest >> field; ++i) {
    }
    return field;
}

std::string OpenDescriptors()
{
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return "?";
    }
    std::string names[64];
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && std::stoi(name) != dirfd(dir) && count < 64) {
            names[count++] = name;
        }
    }
    closedir(dir);
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (std::stoi(names[j]) < std::stoi(names[i])) {
                std::swap(names[i], names[j]);
            }
        }
        list += (i > 0 ? "," : "") + names[i];
    }
    return list;
}

} // namespace

int main(int argc, char** argv, char** envp)
{
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
    // Replaced on disk while it runs, the file is still this program.
    const std::string deleted = " (deleted)";
    if (self.size() > deleted.size() &&
        self.compare(self.size() - deleted.size(), deleted.size(), deleted) == 0) {
        self.resize(self.size() - deleted.size());
    }
    if (self.size() < kSuffix.size() ||
        self.compare(self.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return 1;
    }
    const std::string product = self.substr(0, self.size() - kSuffix.size());

    std::ostringstream state;
    state << "argc=" << argc << "\n"
          << "argv0=" << (argc > 0 ? argv[0] : "") << "\n"
          << "exe=" << self << "\n";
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
    snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mask));
    char cwd[PATH_MAX] = {};
    state << "umask=" << octal << "\n"
          << "cwd=" << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << "\n"
          << "fds=" << OpenDescriptors() << "\n"
          << "sigblk=" << StatusLine("SigBlk") << "\n"
          << "sigign=" << StatusLine("SigIgn") << "\n"
          << "session=" << (getsid(0) == getpid() ? "own" : "inherited") << "\n"
          << "tty=" << TerminalNumber() << "\n"
          << "uid=" << geteuid() << "\n";
    std::ofstream(product + "uninstall.state") << state.str();
    std::ofstream(product + "uninstall.record", std::ios::app) << "genuine\n";
    return 0;
}
