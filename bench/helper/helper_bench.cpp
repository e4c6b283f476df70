// One helper request against the sum of its parts, measured side by side in one run.
//
// Builds the build tree's sandbox product folder with a trivial uninstaller, starts the sandbox
// helper, and then, in interleaved rounds, times
//   request    one message to the helper and its reply (this program is signed as the
//              uninstaller, so the helper serves it)
//   sender     the signature check of a sending process (this one) against the requirement
//   integrity  kelcUtil::CheckIntegrity of the uninstaller, with the module already loaded
//   run        opening the uninstaller, then starting it from that open file and waiting
// and prints requests per second, the median of each, and request / (sender + integrity +
// run), which should stay at or below 1.3 (the verdict is printed; the exit status says only
// whether every request and part succeeded). Do not run it while the helper's tests run: they
// share the sandbox folder.
//
//   helper_bench [rounds] [per round]      defaults: 5 rounds of 100
#include "helperBenchProcess.h"
#include "kelAuthorizedClient.h"
#include "kelDefine.h"
#include "kelUninstRequest.h"
#include "kelUninstRun.h"
#include "kelcUtil.h"
#include "plat/yxLeasedRun.h"
#include "plat/yxServiceHost.h"
#include "plat/yxcCodeSign.h"
#include "plat/yxcTrustedOwners.h"
#include "yxcZqCryptoManager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace yx::plat;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

using namespace benchproc;

namespace {

const std::string kProduct = KEL_SANDBOX_PRODUCT_DIR;
const std::string kUninst = kProduct + kel::cmn::kelUNINST_SUBPATH;
const std::string kModule = kProduct + KEL_SETTING_MODULE_FILE;

int Fail(const char* what)
{
    std::fprintf(stderr, "helper_bench: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int perRound = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;

    std::error_code ignored;
    fs::remove_all(kProduct, ignored);
    if (WaitFor(Spawn({KELSANDBOX, "--product", kProduct, "--module", ZQCF_PATH, "--uninstaller",
                       TRIVIAL_UNINST})) != 0) {
        return Fail("cannot build the sandbox product folder");
    }
    std::stringstream info;
    info << std::ifstream(KEL_INFO_PLIST).rdbuf();
    yx::cmn::yxString requirement;
    if (!kelfGetAuthorizedClient(info.str().data(), info.str().size(), requirement)) {
        return Fail("cannot read the requirement");
    }

    fs::create_directories(KEL_SANDBOX_RUN_DIR, ignored);
    fs::remove(std::string(KEL_SANDBOX_RUN_DIR) + "/" + KEL_HELPER_ID, ignored);
    const pid_t helper = Spawn({KEL_SANDBOX_HELPER});
    yxcSvcClient client;
    for (int i = 0; i < 500 && !client.Connect(KEL_HELPER_ID, KEL_SANDBOX_RUN_DIR); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const int self = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(kModule);
    if (!client.IsOpen() || self < 0 || manager == nullptr) {
        kill(helper, SIGKILL);
        return Fail("cannot set up the helper, the pidfd or the module");
    }

    const auto request = [&client] {
        yxSvcDictionary reply;
        return client.SendAndWait({}, 10000, reply) == yxeSvcClientResult::Reply;
    };
    const auto sender = [&] { return yxfCheckProcess(getpid(), self, requirement) == yxeSignStatus::Ok; };
    const auto integrity = [&] { return kelcUtil(manager).CheckIntegrity(kUninst, "keluninst"); };
    // The sandbox product folder belongs to whoever built and runs this.
    const yx::plat::yxcTrustedOwners owners(geteuid());
    const auto shell = [&] {
        const int fd = yx::plat::yxfOpenLeased(kUninst.c_str(), owners);
        const bool ran = fd >= 0 && kelfRunUninstaller(fd, kUninst.c_str(), getuid()) == keleUninstRun::Ended;
        if (fd >= 0) {
            close(fd);
        }
        return ran;
    };

    std::vector<double> tRequest, tSender, tIntegrity, tShell;
    bool ok = Time(perRound / 4 + 1, request, tRequest); // warm-up
    tRequest.clear();
    for (int r = 0; ok && r < rounds; ++r) {
        ok = Time(perRound, request, tRequest) && Time(perRound, sender, tSender) &&
             Time(perRound, integrity, tIntegrity) && Time(perRound, shell, tShell);
    }
    kill(helper, SIGTERM);
    WaitFor(helper);
    if (!ok) {
        return Fail("a request or one of its parts failed");
    }

    const double req = Median(tRequest), snd = Median(tSender), integ = Median(tIntegrity),
                 sh = Median(tShell);
    const double sum = snd + integ + sh;
    std::printf("requests per second          %10.0f\n", 1e6 / req);
    std::printf("one request                  %10.1f us\n", req);
    std::printf("  sender signature check     %10.1f us\n", snd);
    std::printf("  CheckIntegrity             %10.1f us\n", integ);
    std::printf("  uninstaller from its fd    %10.1f us\n", sh);
    std::printf("  sum of the parts           %10.1f us\n", sum);
    std::printf("request / sum of parts       %10.2f  (target: at most 1.30) %s\n", req / sum,
                req / sum <= 1.3 ? "met" : "NOT MET");
    return 0;
}
