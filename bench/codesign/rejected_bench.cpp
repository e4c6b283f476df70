// The dearest refusal against the genuine check, as the helper runs them: each check of a
// running client goes through the bounded worker (fork, check, verdict), and its cost is the CPU
// time of this process and of the worker together. Interleaved in one run.
//
// Clients, all copies of the demo uninstaller, each running and connected to a socket that
// never answers:
//   genuine     the signed demo uninstaller itself;
//   rogue-4096  signed with a chain of its own of four RSA-4096 certificates (the most keys and
//               the largest keys the bounds let through), padded close to the block size bound;
//               refused as an untrusted chain;
//   same-size   the genuine block on a copy of the same length with other bytes: refused only by
//               the hash, which by construction costs what the genuine check costs.
// Prints the median CPU per check and rejected / genuine; the target is at most 2. For reference
// it also prints the worker alone (a check that does nothing) and the genuine check in place.
//
//   rejected_bench [rounds]      default 200
#include "plat/yxBoundedCheck.h"
#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"
#include "support/BenchStats.h"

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
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace yx::plat;

namespace {

// The requirement the helper asks of its client.
const std::string kRequirement = yxfDefaultRequirement(YX_BENCH_UNINST_ID, YX_BENCH_TEAM_ID);

using benchstats::Median;

double CpuMs()
{
    timespec self{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return self.tv_sec * 1e3 + self.tv_nsec / 1e6 + ms(children.ru_utime) + ms(children.ru_stime);
}

bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() && chmod(path.c_str(), 0755) == 0;
}

// A chain of four RSA-4096 certificates (root, two CAs, leaf), each with a comment of padding;
// the leaf's key and the chain, leaf first, as PEM files in dir. Keys already there are reused.
bool MakeRogueChain(const std::string& dir, size_t padding)
{
    const std::string o = YX_BENCH_OPENSSL;
    const std::string pad = std::string(padding, 'p');
    const char* names[] = {"root", "ca1", "ca2", "leaf"};
    for (int i = 0; i < 4; ++i) {
        const std::string n = dir + "/" + names[i];
        const std::string ext =
            std::string(
                i < 3 ? "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
                      : "-addext keyUsage=critical,digitalSignature") +
            " -addext nsComment=" + pad;
        const std::string subject = std::string("/CN=") + names[i] + "/OU=" YX_BENCH_TEAM_ID;
        if (access((n + ".key").c_str(), R_OK) != 0 &&
            !Shell(o + " genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:4096 -out " + n + ".key")) {
            return false;
        }
        if (i == 0) {
            if (!Shell(o + " req -x509 -key " + n + ".key -subj '" + subject + "' -days 30 " + ext +
                       " -out " + n + ".pem")) {
                return false;
            }
        } else {
            const std::string parent = dir + "/" + names[i - 1];
            if (!Shell(o + " req -new -key " + n + ".key -subj '" + subject + "' " + ext + " -out " + n +
                       ".csr") ||
                !Shell(o + " x509 -req -in " + n + ".csr -CA " + parent + ".pem -CAkey " + parent +
                       ".key -CAcreateserial -days 30 -copy_extensions copyall -out " + n + ".pem")) {
                return false;
            }
        }
    }
    std::ofstream chain(dir + "/chain.pem", std::ios::binary | std::ios::trunc);
    for (const char* name : {"leaf", "ca2", "ca1", "root"}) {
        const std::vector<char> pem = ReadAll(dir + "/" + name + ".pem");
        chain.write(pem.data(), static_cast<std::streamsize>(pem.size()));
    }
    return chain.good();
}

struct Client {
    Client(std::string n, std::string p, yxeSignStatus e)
        : name(std::move(n)), path(std::move(p)), expected(e)
    {
    }
    std::string name;
    std::string path;
    yxeSignStatus expected;
    pid_t pid = -1;
    int pidfd = -1;
    int peer = -1;
    std::vector<double> cpu;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    char dir[] = "/tmp/rejected-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        return 1;
    }
    const std::string d = dir;
    const std::vector<char> genuine = ReadAll(KELDEMO_UNINST);
    if (genuine.size() < 32) {
        return 1;
    }

    // The rogue chain, padded to bring the block as close to the bound as it will go.
    std::string rogue = d + "/rogue";
    size_t rogueBlock = 0;
    for (int padding = 1300; padding >= 100 && rogueBlock == 0; padding -= 150) {
        if (!MakeRogueChain(d, static_cast<size_t>(padding))) {
            std::fprintf(stderr, "cannot make the rogue chain with the openssl command\n");
            return 1;
        }
        if (!WriteAll(rogue, genuine)) {
            return 1;
        }
        yxsSignRequest r;
        r.file = rogue;
        r.keyPem = d + "/leaf.key";
        r.chainPem = d + "/chain.pem";
        r.identifier = YX_BENCH_UNINST_ID;
        r.replace = true;
        const yxeSignerStatus signedStatus = yxfSignFile(r);
        if (signedStatus != yxeSignerStatus::Ok) {
            std::fprintf(stderr, "padding %d: signing status %d\n", padding, static_cast<int>(signedStatus));
        } else {
            const std::vector<char> signedFile = ReadAll(rogue);
            const unsigned char* t =
                reinterpret_cast<const unsigned char*>(signedFile.data()) + signedFile.size() - 32;
            rogueBlock = (size_t(t[0]) << 24) | (size_t(t[1]) << 16) | (size_t(t[2]) << 8) | t[3];
        }
    }
    if (rogueBlock == 0) {
        std::fprintf(stderr, "the rogue block does not fit the bound\n");
        return 1;
    }

    // The same length as the genuine client, other bytes, the genuine block and trailer.
    const unsigned char* t = reinterpret_cast<const unsigned char*>(genuine.data()) + genuine.size() - 32;
    const size_t block = (size_t(t[0]) << 24) | (size_t(t[1]) << 16) | (size_t(t[2]) << 8) | t[3];
    std::vector<char> sameSize = genuine;
    sameSize[genuine.size() - 32 - block - 1] ^= 1; // last original byte: still runs
    const std::string same = d + "/same-size";
    if (!WriteAll(same, sameSize)) {
        return 1;
    }

    const std::string socketPath = d + "/" YX_BENCH_HELPER_ID;
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", socketPath.c_str());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listener, 8) != 0) {
        return 1;
    }
    std::vector<Client> clients = {{"genuine", KELDEMO_UNINST, yxeSignStatus::Ok},
                                   {"rogue-4096", rogue, yxeSignStatus::UntrustedChain},
                                   {"same-size", same, yxeSignStatus::HashMismatch}};
    for (Client& c : clients) {
        c.pid = fork();
        if (c.pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execl(c.path.c_str(), c.path.c_str(), "--request", "--run-dir", dir, "--send", "r", "--timeout",
                  "600000", static_cast<char*>(nullptr));
            _exit(127);
        }
        c.pidfd = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
        c.peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c.pid < 0 || c.pidfd < 0 || c.peer < 0) {
            std::fprintf(stderr, "%s did not start\n", c.name.c_str());
            return 1;
        }
        const yxeSignStatus status = yxfCheckProcess(c.pid, c.pidfd, kRequirement);
        if (status != c.expected) {
            std::fprintf(stderr, "%s: %s, expected %s\n", c.name.c_str(), yxfSignStatusName(status),
                         yxfSignStatusName(c.expected));
            return 1;
        }
    }

    const auto once = [](Client& c, bool keep) {
        const double before = CpuMs();
        yxfRunBounded(0, 10000, {c.pidfd},
                      [&c] { return yxfCheckProcess(c.pid, c.pidfd, kRequirement) == c.expected; });
        if (keep) {
            c.cpu.push_back(CpuMs() - before);
        }
    };
    // For reference: the worker alone (fork, verdict, reaping), and the genuine check in place.
    std::vector<double> workerAlone;
    std::vector<double> inPlace;
    for (int i = 0; i < 10; ++i) {
        for (Client& c : clients) {
            once(c, false);
        }
    }
    for (int i = 0; i < rounds; ++i) {
        for (Client& c : clients) {
            once(c, true);
        }
        double before = CpuMs();
        yxfRunBounded(0, 10000, {}, [] { return true; });
        workerAlone.push_back(CpuMs() - before);
        before = CpuMs();
        yxfCheckProcess(clients[0].pid, clients[0].pidfd, kRequirement);
        inPlace.push_back(CpuMs() - before);
    }

    for (Client& c : clients) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
        close(c.peer);
        close(c.pidfd);
    }
    close(listener);
    Shell("rm -rf " + d);

    const double base = Median(clients[0].cpu);
    std::printf("sender check in its worker, CPU per message (medians of %d, helper + worker):\n", rounds);
    std::printf("  %-11s %8.3f ms  (%zu signed bytes, block %zu bytes)\n", "genuine", base,
                genuine.size() - 32 - block, block);
    double dearest = 0;
    for (size_t i = 1; i < clients.size(); ++i) {
        const double m = Median(clients[i].cpu);
        dearest = std::max(dearest, m);
        std::printf("  %-11s %8.3f ms  %.2f x genuine (%s)\n", clients[i].name.c_str(), m, m / base,
                    yxfSignStatusName(clients[i].expected));
    }
    std::printf("  rogue block %zu bytes of at most %lu, %lu certificates at most\n", rogueBlock,
                yxSIGN_BLOCK_MAX, yxSIGN_CERTIFICATES_MAX);
    std::printf("dearest rejected / genuine  %.2f  (target <= 2.00)\n", dearest / base);
    std::printf("for reference: the worker alone %.3f ms; the genuine check in place, no worker, %.3f ms\n",
                Median(workerAlone), Median(inPlace));
    return 0;
}
