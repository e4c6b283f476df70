// The shipped units: systemd's own judgement of them where its tools exist, and the capability
// bound measured with the helper serving a client of another user under exactly that bound.
// (The bound is the helper's alone: under systemd the uninstaller runs in a unit of its own.)
#include "helperTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace helpertest;
namespace fs = std::filesystem;

namespace {

const std::string kUnit = std::string(KEL_HELPER_GENERATED_DIR) + "/" + KEL_HELPER_ID;

// The program's path on PATH, or "" when it is not installed.
std::string Which(const std::string& program)
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(path, dir, ':')) {
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

// The units in a fresh folder, the service starting the built helper: systemd checks that the
// program exists, and the installed one does not here.
std::string UnitsWithBuiltHelper()
{
    const std::string dir = FreshDir();
    fs::copy_file(kUnit + ".socket", dir + "/" KEL_HELPER_ID ".socket");
    const std::string service = std::regex_replace(
        ReadText(kUnit + ".service"), std::regex("\nExecStart=[^\n]*"), "\nExecStart=" KEL_HELPER);
    std::ofstream(dir + "/" KEL_HELPER_ID ".service") << service;
    return dir;
}

// CAP_X names of the service's capability bound.
std::vector<std::string> CapabilityBound()
{
    std::smatch m;
    const std::string service = ReadText(kUnit + ".service");
    std::vector<std::string> caps;
    if (std::regex_search(service, m, std::regex("\nCapabilityBoundingSet=([^\n]*)"))) {
        std::istringstream words(m[1].str());
        for (std::string w; words >> w;) {
            caps.push_back(w);
        }
    }
    return caps;
}

} // namespace

TEST(HelperUnits, SystemdRatesTheServiceSafeAndFindsNothingToFault)
{
    const std::string analyze = Which("systemd-analyze");
    if (analyze.empty()) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    const std::string dir = UnitsWithBuiltHelper();
    const std::string service = dir + "/" KEL_HELPER_ID ".service";

    // The unit names its manual page, which is installed with the package, not on this machine.
    std::string verify;
    EXPECT_EQ(RunShell(analyze + " verify --man=no '" + dir + "/" KEL_HELPER_ID ".socket' '" + service + "'",
                       verify),
              0)
        << verify;
    EXPECT_EQ(verify, "");

    std::string security;
    ASSERT_EQ(RunShell(analyze + " security --offline=true --no-pager '" + service + "'", security), 0)
        << security;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(security, m, std::regex("Overall exposure level for [^:]*: ([0-9]+\\.[0-9])")))
        << security;
    EXPECT_LE(std::stod(m[1].str()), 5.0) << security;
}

namespace {

// One capability mask ("CapEff", "CapBnd", ...) of a process's status file; nullopt when unread.
std::optional<uint64_t> CapabilityMask(pid_t pid, const std::string& which)
{
    std::smatch m;
    const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    if (!std::regex_search(status, m, std::regex("\n" + which + ":\t([0-9a-f]+)\n"))) {
        return std::nullopt;
    }
    return std::stoull(m[1].str(), nullptr, 16);
}

} // namespace

// Each capability of the bound is needed: with all of them the client of another user is
// served; without any one of them the request fails.
//
// The helper holds exactly the bound, as under its unit: a bound alone does not take away what
// a root process inherits, since root's execve grants the inheritable set whatever the bound (a
// container manager such as systemd-nspawn hands its processes an inheritable set as wide as the
// container's bound, and there the helper would keep CAP_SYS_PTRACE). So the inheritable and
// ambient sets are emptied too, and the helper's capabilities are checked against the set.
//
// When CAP_SYS_PTRACE is needed: /proc/<pid>/exe opens only with ptrace read access to the
// process. The kernel grants that without the capability to a caller whose uids and gids match
// the process's own (and then only while it is dumpable); the client here runs as another user
// than the helper, and that is when the helper needs the capability.
TEST(HelperUnits, TheCapabilityBoundIsWhatTheHelperNeeds)
{
    const std::string setpriv = Which("setpriv");
    if (setpriv.empty()) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    const std::vector<std::string> bound = CapabilityBound();
    ASSERT_FALSE(bound.empty());
    const std::string uninstaller = Script("echo ran >> '" + Paths::Record() + "'\n");

    for (std::size_t without = 0; without <= bound.size(); ++without) {
        // The last round keeps every capability.
        std::string set = "-all";
        for (std::size_t i = 0; i < bound.size(); ++i) {
            if (i != without) {
                std::string name = bound[i].substr(4);
                for (char& c : name) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                set += ",+" + name;
            }
        }
        SCOPED_TRACE(set);
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, uninstaller));

        fs::create_directories(Paths::RunDir());
        fs::remove(Paths::Socket());
        Process helper;
        ASSERT_TRUE(helper.Start({setpriv, "--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=" + set,
                                  KEL_SANDBOX_HELPER}));
        for (int i = 0; i < 500 && !CanConnect(); ++i) {
            usleep(10000);
        }
        ASSERT_TRUE(CanConnect());
        const std::optional<uint64_t> held = CapabilityMask(helper.Pid(), "CapEff");
        const std::optional<uint64_t> bounding = CapabilityMask(helper.Pid(), "CapBnd");
        ASSERT_TRUE(held && bounding);
        ASSERT_EQ(*held, *bounding) << "the helper should hold exactly " << set;
        ASSERT_EQ(static_cast<std::size_t>(__builtin_popcountll(*held)),
                  bound.size() - (without < bound.size()));
        const uid_t client = 64100;
        ASSERT_NE(client, geteuid());
        const ClientResult r = RunClient("r", 10000, KELDEMO_UNINST, {}, client);
        const bool ran = RecordLines() == std::vector<std::string>{"ran"};
        if (without == bound.size()) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_TRUE(ran);
        } else {
            EXPECT_FALSE(r.status == 0 && ran) << bound[without] << " is not needed";
        }
    }
}
