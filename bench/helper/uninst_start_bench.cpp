// Starting the uninstaller against its floor, side by side in one run: the helper's whole start
// of a trivial uninstaller (open, lease, clean start, wait, release) against posix_spawn plus
// waitpid of the same file. The start should cost at most 1.3 times the floor. The two
// alternate call by call, so that a change in the machine's load falls on both alike.
//
// Run as root: the file lies in a fresh root-owned folder under /tmp, as the trust rule wants
// (status 77, skipped, for anyone else). Status 0 when every start succeeded, whatever the
// figures; the verdict on the target is printed.
//   uninst_start_bench [rounds] [per round]      defaults: 7 rounds of 200
#include "helperBenchProcess.h"
#include "kelUninstRun.h"
#include "plat/yxLeasedRun.h"
#include "plat/yxcTrustedOwners.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace benchproc;

namespace {

char kPath[] = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// User and system time of this process and of its children that have been waited for.
double CpuMicros()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec +
                 usage.ru_stime.tv_usec;
    }
    return total;
}

// The one-minute load average, or -1.
double LoadAverage()
{
    double load = -1;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int perRound = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    if (geteuid() != 0) {
        std::fprintf(stderr, "uninst_start_bench: run it as root (the helper trusts root's files only)\n");
        return 77;
    }
    char folder[] = "/tmp/kelstart.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::fprintf(stderr, "uninst_start_bench: cannot make a folder under /tmp\n");
        return 2;
    }
    const std::string uninst = std::string(folder) + "/keluninst";
    std::error_code error;
    fs::copy_file(TRIVIAL_UNINST, uninst, error);
    if (error || chmod(uninst.c_str(), 0755) != 0) {
        fs::remove_all(folder, error);
        std::fprintf(stderr, "uninst_start_bench: cannot place the trivial uninstaller\n");
        return 2;
    }

    const auto spawn = [&uninst] {
        char* const args[] = {const_cast<char*>(uninst.c_str()), nullptr};
        char* const env[] = {kPath, nullptr};
        pid_t pid = 0;
        int status = 0;
        return posix_spawn(&pid, uninst.c_str(), nullptr, nullptr, args, env) == 0 &&
               waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const yx::plat::yxcTrustedOwners root;
    const auto helper = [&uninst, &root] {
        const int fd = yx::plat::yxfOpenLeased(uninst.c_str(), root);
        const bool ran = fd >= 0 && kelfRunUninstaller(fd, uninst.c_str(), getuid()) == keleUninstRun::Ended;
        if (fd >= 0) {
            close(fd);
        }
        return ran;
    };

    // One round: calls of each, in pairs whose order alternates too; the mean of each is one
    // sample, of wall time and of the CPU time of this process and its children (which a
    // busy machine's waits for a processor do not count).
    std::vector<double> tSpawn, tHelper, cSpawn, cHelper;
    const auto round = [&](int calls) {
        double spent[2] = {0, 0};
        double cpu[2] = {0, 0};
        for (int i = 0; i < 2 * calls; ++i) {
            const int which = (i % 2) ^ ((i / 2) % 2); // 0 spawn, 1 helper
            const double cpuBefore = CpuMicros();
            const auto start = Clock::now();
            if (!(which == 0 ? spawn() : helper())) {
                return false;
            }
            spent[which] += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            cpu[which] += CpuMicros() - cpuBefore;
        }
        tSpawn.push_back(spent[0] / calls);
        tHelper.push_back(spent[1] / calls);
        cSpawn.push_back(cpu[0] / calls);
        cHelper.push_back(cpu[1] / calls);
        return true;
    };
    bool ok = round(perRound / 4 + 1); // warm-up
    tSpawn.clear();
    tHelper.clear();
    cSpawn.clear();
    cHelper.clear();
    for (int r = 0; ok && r < rounds; ++r) {
        ok = round(perRound);
    }
    fs::remove_all(folder, error);
    if (!ok) {
        std::fprintf(stderr, "uninst_start_bench: a start failed\n");
        return 2;
    }
    const double floor = Median(tSpawn);
    const double start = Median(tHelper);
    std::printf("posix_spawn + waitpid             %10.1f us\n", floor);
    std::printf("open, lease, clean start, wait    %10.1f us\n", start);
    std::printf("start / floor                     %10.2f  (target: at most 1.30) %s\n", start / floor,
                start / floor <= 1.3 ? "met" : "NOT MET");
    const double cpuFloor = Median(cSpawn);
    const double cpuStart = Median(cHelper);
    std::printf("CPU: posix_spawn + waitpid        %10.1f us\n", cpuFloor);
    std::printf("CPU: the helper's start           %10.1f us\n", cpuStart);
    std::printf("CPU: start / floor                %10.2f\n", cpuStart / cpuFloor);
    std::printf("load average                      %10.2f\n", LoadAverage());
    return 0;
}
