// An uninstaller for the helper's tests that records how it was started: it finds its product
// folder through /proc/self/exe (as a real uninstaller finds its bundle), writes what it sees
// to <product>/uninstall.state and appends "genuine" to <product>/uninstall.record.
#include "kelTestNames.h"
#include "yxTestStartState.h"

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
    state << yxtest::StartState(argc, argv, envp, self) << "tty=" << TerminalNumber() << "\n"
          << "uid=" << geteuid() << "\n";
    std::ofstream(product + "uninstall.state") << state.str();
    std::ofstream(product + "uninstall.record", std::ios::app) << "genuine\n";
    return 0;
}
