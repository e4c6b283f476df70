// The shipped units: systemd's own judgement of them where its tools exist, and the capability
// bound measured with the helper serving a client of another user under exactly that bound.
// (The bound is the helper's alone: under systemd the uninstaller runs in a unit of its own.)
#include "HelperTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Each capability of the bound is needed: with all of them the client of another user is
// served; without any one of them the request fails.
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
        ASSERT_TRUE(helper.Start({setpriv, "--bounding-set=" + set, KEL_SANDBOX_HELPER}));
        for (int i = 0; i < 500 && !CanConnect(); ++i) {
            usleep(10000);
        }
        ASSERT_TRUE(CanConnect());
        const ClientResult r = RunClient("r", 10000, KELDEMO_UNINST, {}, 64100);
        const bool ran = RecordLines() == std::vector<std::string>{"ran"};
        if (without == bound.size()) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_TRUE(ran);
        } else {
            EXPECT_FALSE(r.status == 0 && ran) << bound[without] << " is not needed";
        }
    }
}
