// The sender check of the genuine client against its floor, interleaved in one run.
//
// The genuine client (the signed demo uninstaller) runs as a child, waiting for a reply on a
// socket nobody answers. Each round times:
//   helper the sender check as the helper makes it (yxfVerifyPeer): the same check in the
//          reused, deadline-bound checker process, request and verdict over its channel;
//   check  yxfCheckProcess on that child in this process: the whole sender check, executable
//          read from disk through /proc (page cache warm);
//   floor  the least any such check can do: SHA-256 of the client's signed bytes, already in
//          memory, plus one OpenSSL CMS verification (decode, signature, chain to the anchor)
//          of its block, also from memory.
// Prints the medians, helper / floor (target at most 1.15, in wall time and in CPU time, the
// checker's included) and check / floor (for reference). Then the check of a sender
// that must be refused cheaply: a 1 GiB copy of the client (its bytes, a hole, its genuine block
// and trailer), against the genuine client's check.
//
//   sendercheck_bench [rounds]      default 400
#include "plat/yxSenderVerify.h"
#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"
#include "support/BenchStats.h"

#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace yx::plat;
using Clock = std::chrono::steady_clock;

namespace {

// The requirement the helper asks of its client.
const std::string kRequirement = yxfDefaultRequirement(YX_BENCH_UNINST_ID, YX_BENCH_TEAM_ID);

using benchstats::Median;

template <typename F>
double TimeMs(F&& f)
{
    const auto start = Clock::now();
    if (!f()) {
        std::fprintf(stderr, "a timed step failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this process and of its reaped children, plus that of a running child (the
// checker), in milliseconds.
double CpuMs(pid_t running)
{
    timespec self{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
    double ms = self.tv_sec * 1e3 + self.tv_nsec / 1e6;
    if (running > 0) {
        std::ifstream stat("/proc/" + std::to_string(running) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        unsigned long long utime = 0, stime = 0;
        if (close != std::string::npos &&
            std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                        &utime, &stime) == 2) {
            ms += 1e3 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return ms + children.ru_utime.tv_sec * 1e3 + children.ru_utime.tv_usec / 1e3 +
           children.ru_stime.tv_sec * 1e3 + children.ru_stime.tv_usec / 1e3;
}

// The checker process the helper's check runs in: this process's child that is not a client.
pid_t CheckerPid(std::initializer_list<pid_t> clients)
{
    std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
    pid_t pid = 0;
    while (list >> pid) {
        if (std::find(clients.begin(), clients.end(), pid) == clients.end()) {
            return pid;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;

    std::ifstream in(KELDEMO_UNINST, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (file.size() < 32) {
        std::fprintf(stderr, "cannot read %s\n", KELDEMO_UNINST);
        return 1;
    }
    const unsigned char* t = file.data() + file.size() - 32;
    const size_t blockLength = (size_t(t[0]) << 24) | (size_t(t[1]) << 16) | (size_t(t[2]) << 8) | t[3];
    const size_t original = file.size() - 32 - blockLength;
    const unsigned char* block = file.data() + original;

    X509_STORE* store = X509_STORE_new();
    std::FILE* pem = std::fopen(YX_BENCH_ANCHOR, "r");
    X509* anchor = pem ? PEM_read_X509(pem, nullptr, nullptr, nullptr) : nullptr;
    if (pem) {
        std::fclose(pem);
    }
    // The leaf is for code signing, not e-mail: any purpose, as the check itself allows; and its
    // critical code-signing markers pass, as they do in the check (which also tells them from
    // other critical extensions, a cost the floor leaves out).
    if (!store || !anchor || X509_STORE_add_cert(store, anchor) != 1 ||
        X509_STORE_set_purpose(store, X509_PURPOSE_ANY) != 1) {
        std::fprintf(stderr, "cannot load the anchor %s\n", YX_BENCH_ANCHOR);
        return 1;
    }
    X509_STORE_set_verify_cb(store, [](int ok, X509_STORE_CTX* ctx) {
        return ok || X509_STORE_CTX_get_error(ctx) == X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION ? 1 : 0;
    });

    // A socket that accepts connections into its backlog and never answers.
    char dir[] = "/tmp/sendercheck-XXXXXX";
    if (!mkdtemp(dir)) {
        return 1;
    }
    const std::string socketPath = std::string(dir) + "/" YX_BENCH_HELPER_ID;
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", socketPath.c_str());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listener, 4) != 0) {
        std::fprintf(stderr, "cannot listen at %s\n", socketPath.c_str());
        return 1;
    }
    // Starts program as a client; returns once it has connected, so /proc names its executable.
    const auto start = [&](const std::string& program, pid_t& pid, int& pidfd, int& peer) {
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execl(program.c_str(), program.c_str(), "--request", "--run-dir", dir, "--send", "r", "--timeout",
                  "600000", static_cast<char*>(nullptr));
            _exit(127);
        }
        pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return pid > 0 && pidfd >= 0 && peer >= 0;
    };
    pid_t client = -1;
    int pidfd = -1;
    int peer = -1;
    const std::string big = std::string(dir) + "/oversized";
    {
        std::ofstream out(big, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(original));
    }
    pid_t bigClient = -1;
    int bigPidfd = -1;
    int bigPeer = -1;
    if (truncate(big.c_str(), (off_t(1) << 30) - static_cast<off_t>(blockLength + 32)) != 0) {
        return 1;
    }
    {
        std::ofstream out(big, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(block), static_cast<std::streamsize>(blockLength + 32));
    }
    if (chmod(big.c_str(), 0755) != 0 || !start(KELDEMO_UNINST, client, pidfd, peer) ||
        !start(big, bigClient, bigPidfd, bigPeer)) {
        std::fprintf(stderr, "the clients did not start\n");
        return 1;
    }

    const auto check = [&] {
        const yxeSignStatus status = yxfCheckProcess(client, pidfd, kRequirement);
        if (status != yxeSignStatus::Ok) {
            std::fprintf(stderr, "sender check: %s\n", yxfSignStatusName(status));
        }
        return status == yxeSignStatus::Ok;
    };
    const auto helper = [&] {
        yxsSVCPEER peer;
        peer.pid = client;
        peer.uid = geteuid();
        peer.pidfd = pidfd;
        return yxfVerifyPeer(peer, kRequirement);
    };
    unsigned char digest[SHA256_DIGEST_LENGTH];
    const auto sha = [&] { return SHA256(file.data(), original, digest) != nullptr; };
    const auto cms = [&] {
        const unsigned char* p = block;
        CMS_ContentInfo* ci = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(blockLength));
        const bool ok = ci && CMS_verify(ci, nullptr, store, nullptr, nullptr, CMS_BINARY) == 1;
        CMS_ContentInfo_free(ci);
        return ok;
    };

    for (int i = 0; i < 20; ++i) { // warm up caches and OpenSSL's lazily built tables
        TimeMs(helper);
        TimeMs(check);
        TimeMs(sha);
        TimeMs(cms);
    }
    const pid_t checker = CheckerPid({client, bigClient});
    std::vector<double> helpers, checks, shas, cmss, floors;
    double helperCpu = 0;
    double floorCpu = 0;
    for (int i = 0; i < rounds; ++i) {
        double cpu = CpuMs(checker);
        helpers.push_back(TimeMs(helper));
        helperCpu += CpuMs(checker) - cpu;
        checks.push_back(TimeMs(check));
        cpu = CpuMs(checker);
        const double s = TimeMs(sha);
        const double c = TimeMs(cms);
        floorCpu += CpuMs(checker) - cpu;
        shas.push_back(s);
        cmss.push_back(c);
        floors.push_back(s + c);
    }

    const auto refuse = [&] {
        const yxeSignStatus status = yxfCheckProcess(bigClient, bigPidfd, kRequirement);
        if (status != yxeSignStatus::HashMismatch) {
            std::fprintf(stderr, "oversized sender: %s\n", yxfSignStatusName(status));
        }
        return status == yxeSignStatus::HashMismatch;
    };
    std::vector<double> refusals, genuine;
    for (int i = 0; i < rounds; ++i) {
        refusals.push_back(TimeMs(refuse));
        genuine.push_back(TimeMs(check));
    }

    for (const pid_t pid : {client, bigClient}) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(bigPeer);
    unlink(big.c_str());
    close(peer);
    close(listener);
    unlink(socketPath.c_str());
    rmdir(dir);

    const double helperMs = Median(helpers);
    const double checkMs = Median(checks);
    const double floorMs = Median(floors);
    std::printf("genuine client: %zu signed bytes, block %zu bytes, %d rounds (medians)\n", original,
                blockLength, rounds);
    std::printf("  as the helper checks  %8.3f ms  (reused checker process %d)\n", helperMs, checker);
    std::printf("  in process            %8.3f ms\n", checkMs);
    std::printf("  floor                 %8.3f ms  (SHA-256 %.3f ms + CMS verification %.3f ms)\n", floorMs,
                Median(shas), Median(cmss));
    std::printf("  helper / floor        %8.2f  wall; %.2f CPU (%.3f vs %.3f ms a check)  (target <= 1.15)\n",
                helperMs / floorMs, helperCpu / floorCpu, helperCpu / rounds, floorCpu / rounds);
    std::printf("  in process / floor    %8.2f  (for reference)\n", checkMs / floorMs);
    std::printf(
        "oversized sender (1 GiB, the genuine block): refused in %.3f ms; the genuine check then %.3f ms\n",
        Median(refusals), Median(genuine));
    return 0;
}
