// The helper's peak memory and time for one request on the information file of a big product.
//
// Builds the build tree's sandbox product folder with a trivial uninstaller, then records, beside
// its real files, [files] more (default 500,000) in the information file: a runtime's worth of
// folders of 100 files each, with the long names frameworks have. The sandbox helper then serves
// [requests] requests (default 3) from this program, which is signed as the uninstaller. Printed:
// the information file's size against the cap, the wall time of each request, the helper's CPU
// time per request (what a busy machine does not inflate), and the helper's peak resident
// memory (VmHWM) before the first request and after the last.
// Each request is followed by its floor, in a fresh process of this program: read the file,
// decrypt it through the module, parse it with TinyXML (without row and column tracking, which
// nothing reads), find the uninstaller's entry; that process's CPU time for the work and its
// peak resident memory are set against the helper's (targets: CPU at most 1.10 times the
// floor's, memory at most 1.03 times).
// Do not run it while the helper's tests run: they share the sandbox folder.
//
// Measured (release build, 2 shared cores under a load average of about 24): 500,004 records
// make an information file of 85,671,008 bytes (64% of the 128 MiB cap). The helper's peak
// resident memory is 514 MiB against the floor's 513: the text is decrypted in place and
// released once the parsed document holds it, as the floor does.
//
//   bigproduct_bench [files] [requests]
//   bigproduct_bench --floor INFO MODULE      the floor alone: prints its CPU ms and VmHWM KiB
#include "helperBenchProcess.h"
#include "kelDefine.h"
#include "kelInfoCreate.h"
#include "kelcCrypto.h"
#include "kelcUtil.h"
#include "plat/yxServiceHost.h"
#include "yxcZqCryptoManager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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
const std::string kModule = kProduct + KEL_SETTING_MODULE_FILE;
const std::string kInfo = kProduct + KEL_SETTING_INFO_FILE;

// The process's peak resident set in KiB, from /proc; -1 when it cannot be read.
long PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// The process's user and system CPU time so far, in milliseconds; -1 when it cannot be read.
double CpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int Fail(const char* what)
{
    std::fprintf(stderr, "bigproduct_bench: %s\n", what);
    return 2;
}

// The product's real records and `extra` made-up ones, sorted as kelinfo create sorts them.
bool Records(size_t extra, std::vector<kel::cmn::kelsFILE_RECORD>& records)
{
    kel::tool::kelsCREATE_REQUEST request;
    request.root = kProduct;
    request.output = kInfo;
    request.programs = {{"keluninst", "KEL"}, {"payload", "Payload"}};
    kel::tool::kelsCREATE_ERROR error;
    if (!kel::tool::GatherRecords(request, records, &error)) {
        std::fprintf(stderr, "bigproduct_bench: %s\n", error.message.c_str());
        return false;
    }
    static const char kHex[] = "0123456789abcdef";
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (size_t i = 0; i < extra; ++i) {
        kel::cmn::kelsFILE_RECORD r;
        r.program = "runtime";
        char folder[96];
        std::snprintf(folder, sizeof folder, "Frameworks/Runtime.framework/Versions/A/Resources/group%05zu",
                      i / 100);
        r.dirPath = folder;
        char name[64];
        std::snprintf(name, sizeof name, "localized-resource-%07zu.strings", i);
        r.name = name;
        r.hash.resize(64);
        for (char& c : r.hash) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = kHex[state & 15];
        }
        records.push_back(std::move(r));
    }
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.dirPath != b.dirPath ? a.dirPath < b.dirPath : a.name < b.name;
    });
    return true;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The least a request on this file must do: read, decrypt through the module, parse, find the
// uninstaller's entry. False when a step failed.
bool FloorRound(kelcCrypto& crypto, const char* info, double& cpuMs)
{
    const double start = ThreadCpuMs();
    const int fd = open(info, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (ssize_t n = 1; done < data.size() && n > 0; done += static_cast<size_t>(std::max<ssize_t>(n, 0))) {
        n = read(fd, data.data() + done, data.size() - done);
    }
    close(fd);
    std::vector<char> plain(data.size() + 4, 0);
    uint32_t length = static_cast<uint32_t>(data.size());
    if (done != data.size() || !crypto.DecryptSpent(data, reinterpret_cast<uint8_t*>(plain.data()), length)) {
        return false;
    }
    std::vector<uint8_t>().swap(data);
    TiXmlDocument doc;
    doc.SetTabSize(0);
    doc.Parse(plain.data());
    std::vector<char>().swap(plain);
    bool found = false;
    const TiXmlNode* node = doc.FirstChild("policy");
    node = node != nullptr ? node->FirstChild("files_info") : nullptr;
    for (node = node != nullptr ? node->FirstChild("directory_info") : nullptr; node != nullptr && !found;
         node = node->NextSibling()) {
        const TiXmlElement* dir = node->ToElement();
        const char* program = dir != nullptr ? dir->Attribute("name") : nullptr;
        if (program == nullptr || std::strcmp(program, "keluninst") != 0) {
            continue;
        }
        for (const TiXmlNode* entry = node->FirstChild("file_info"); entry != nullptr && !found;
             entry = entry->NextSibling()) {
            const char* name =
                entry->ToElement() != nullptr ? entry->ToElement()->Attribute("name") : nullptr;
            found = name != nullptr && std::strcmp(name, "keluninst") == 0;
        }
    }
    cpuMs = ThreadCpuMs() - start;
    return found;
}

// The floor process: a round for each line on standard input, answered with its CPU time and
// the process's peak resident memory so far, as the helper serves a request for each message.
int Floor(const char* info, const char* module)
{
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(module);
    if (manager == nullptr) {
        return Fail("floor: cannot load the module");
    }
    kelcCrypto crypto(manager);
    std::string line;
    while (std::getline(std::cin, line)) {
        double cpu = 0;
        if (!FloorRound(crypto, info, cpu)) {
            return Fail("floor: the file does not read, decrypt or hold the uninstaller's entry");
        }
        std::cout << cpu << ' ' << PeakResidentKiB(getpid()) << std::endl;
    }
    return 0;
}

// The floor process, fed and read through pipes.
struct FloorProcess {
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;

    bool Start()
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execl("/proc/self/exe", "bigproduct_bench", "--floor", kInfo.c_str(), kModule.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to = fdopen(in[1], "w");
        from = fdopen(out[0], "r");
        return pid > 0 && to != nullptr && from != nullptr;
    }

    bool Round(double& cpuMs, long& peakKiB)
    {
        return std::fputs("\n", to) >= 0 && std::fflush(to) == 0 &&
               std::fscanf(from, "%lf %ld", &cpuMs, &peakKiB) == 2;
    }

    int Stop()
    {
        if (to != nullptr) {
            std::fclose(to);
        }
        if (from != nullptr) {
            std::fclose(from);
        }
        return pid > 0 ? WaitFor(pid) : -1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--floor") {
        return Floor(argv[2], argv[3]);
    }
    const size_t files = argc > 1 ? static_cast<size_t>(std::max(1L, std::atol(argv[1]))) : 500000;
    const int requests = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    std::error_code ignored;
    fs::remove_all(kProduct, ignored);
    if (WaitFor(Spawn({KELSANDBOX, "--product", kProduct, "--module", ZQCF_PATH, "--uninstaller",
                       TRIVIAL_UNINST})) != 0) {
        return Fail("cannot build the sandbox product folder");
    }
    std::vector<kel::cmn::kelsFILE_RECORD> records;
    if (!Records(files, records)) {
        return Fail("cannot gather the product's records");
    }
    const auto made = Clock::now();
    {
        yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(kModule);
        if (manager == nullptr) {
            return Fail("cannot load the module");
        }
        kelcUtil util(manager);
        if (!util.CreateKelInfo(kInfo, "0001.0000.0000.0000", records)) {
            yxcZqCryptoManager::FreeInstance();
            return Fail("cannot write the information file (above the cap?)");
        }
        yxcZqCryptoManager::FreeInstance();
    }
    const double createMs = std::chrono::duration<double, std::milli>(Clock::now() - made).count();
    const uintmax_t size = fs::file_size(kInfo, ignored);

    fs::create_directories(KEL_SANDBOX_RUN_DIR, ignored);
    fs::remove(std::string(KEL_SANDBOX_RUN_DIR) + "/" + KEL_HELPER_ID, ignored);
    const pid_t helper = Spawn({KEL_SANDBOX_HELPER});
    yxcSvcClient client;
    for (int i = 0; i < 500 && !client.Connect(KEL_HELPER_ID, KEL_SANDBOX_RUN_DIR); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!client.IsOpen()) {
        kill(helper, SIGKILL);
        WaitFor(helper);
        return Fail("cannot connect to the helper");
    }
    const long idleKiB = PeakResidentKiB(helper);
    const double cpuBefore = CpuMs(helper);
    std::vector<double> times, helperCpu, floorCpu;
    std::vector<long> floorPeak;
    FloorProcess floor;
    bool ok = floor.Start();
    for (int i = 0; ok && i < requests; ++i) {
        const double cpu = CpuMs(helper);
        const auto start = Clock::now();
        yxSvcDictionary reply;
        ok = client.SendAndWait({}, 120000, reply) == yxeSvcClientResult::Reply;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        helperCpu.push_back(CpuMs(helper) - cpu);
        double fCpu = 0;
        long fPeak = 0;
        ok = ok && floor.Round(fCpu, fPeak);
        floorCpu.push_back(fCpu);
        floorPeak.push_back(fPeak);
    }
    ok = floor.Stop() == 0 && ok;
    const long peakKiB = PeakResidentKiB(helper);
    const double cpuPerRequest = (CpuMs(helper) - cpuBefore) / requests;
    kill(helper, SIGTERM);
    WaitFor(helper);
    fs::remove_all(kProduct, ignored);
    if (!ok) {
        return Fail("the helper did not answer a request, or the floor failed");
    }

    std::printf(
        "information file      %zu records, %ju bytes (cap %u bytes, %.0f%% of it), written in %.0f ms\n",
        records.size(), size, kel::cmn::kelINFO_FILE_MAX,
        100.0 * static_cast<double>(size) / kel::cmn::kelINFO_FILE_MAX, createMs);
    for (size_t i = 0; i < times.size(); ++i) {
        std::printf(
            "request %zu             %8.0f ms wall, helper CPU %.0f ms; floor CPU %.0f ms, %.1f MiB\n", i + 1,
            times[i], helperCpu[i], floorCpu[i], floorPeak[i] / 1024.0);
    }
    std::sort(times.begin(), times.end());
    std::printf("median request        %8.0f ms wall\n", times[times.size() / 2]);
    // Wall time counts the waits of a busy machine too; the helper's own CPU time does not.
    std::printf("helper CPU per request %7.0f ms (user + system)\n", cpuPerRequest);
    std::printf("helper peak resident  %8.1f MiB (%.1f MiB before the first request)\n", peakKiB / 1024.0,
                idleKiB / 1024.0);
    const double hCpu = Median(helperCpu);
    const double fCpu = Median(floorCpu);
    const long fPeak = *std::max_element(floorPeak.begin(), floorPeak.end());
    std::printf("floor CPU             %8.0f ms (read, decrypt, parse, find; median)\n", fCpu);
    std::printf("floor peak resident   %8.1f MiB\n", fPeak / 1024.0);
    std::printf("helper / floor CPU    %8.2f  (median of each; target <= 1.10) %s\n", hCpu / fCpu,
                hCpu / fCpu <= 1.10 ? "met" : "NOT MET");
    std::printf("helper / floor memory %8.2f  (VmHWM; target <= 1.03) %s\n",
                static_cast<double>(peakKiB) / static_cast<double>(fPeak),
                static_cast<double>(peakKiB) / static_cast<double>(fPeak) <= 1.03 ? "met" : "NOT MET");
    return 0;
}
