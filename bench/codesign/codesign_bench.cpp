// Checking the signature of a 64 MiB signed file (read once into the sealed copy, SHA-256 of
// the original bytes, CMS and chain, requirement) against `openssl dgst -sha256` of the same
// file, interleaved in one run with a warm page cache. Prints the median of each and the ratio.
//
//   codesign_bench [MiB] [rounds]      defaults: 64 MiB, 9 rounds
#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"
#include "support/BenchStats.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// posix_spawn is handed this process's environment through this array, so the spawned openssl sees
// the same variables as the benchmark.
extern char** environ;

using namespace yx::plat;
using Clock = std::chrono::steady_clock;

namespace {

// Fills path with exactly bytes pseudo-random bytes from a xorshift generator, so the data cannot
// be compressed or deduplicated. It stops at the first short write and reports false on an open,
// write or close failure.
bool WriteFile(const std::string& path, size_t bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    // 1 << 17 words of 8 bytes make a 1 MiB chunk. A 64 MiB file is therefore 64 full chunks.
    std::vector<uint64_t> chunk(1 << 17);
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes;) {
        for (uint64_t& w : chunk) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        // The last chunk is cut to what remains. For example, 1.5 MiB ends with a 0.5 MiB write.
        const size_t n = std::min(bytes - done, chunk.size() * sizeof(uint64_t));
        ok = std::fwrite(chunk.data(), 1, n, f) == n;
        done += n;
    }
    // fclose runs even after a failed write, so the handle is never leaked.
    return std::fclose(f) == 0 && ok;
}

// Times opening the signed file and checking it against requirement together. Any status other
// than Ok ends the process with code 1, so a failed check can never enter the medians.
double CheckOnce(const std::string& path, const std::string& requirement)
{
    const auto start = Clock::now();
    std::unique_ptr<yxcStaticCode> code;
    yxeSignStatus status = yxcStaticCode::CreateWithPath(path, code);
    if (status == yxeSignStatus::Ok) {
        status = code->CheckValidity(requirement);
    }
    // The elapsed time is taken before the status is tested, so the error path's printing is not
    // counted.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (status != yxeSignStatus::Ok) {
        std::fprintf(stderr, "check failed: %s\n", yxfSignStatusName(status));
        std::exit(1);
    }
    return ms;
}

double OpensslOnce(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string exe = YX_BENCH_OPENSSL;
    std::string dgst = "dgst", sha = "-sha256", file = path;
    // argv needs writable char pointers, so each argument gets its own std::string buffer. These
    // buffers must outlive the posix_spawn call.
    char* argv[] = {&exe[0], &dgst[0], &sha[0], &file[0], nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    int status = -1;
    // Short-circuiting means waitpid runs only after a successful spawn. Success also requires a
    // normal exit with status 0. The timing covers process start-up as well as hashing.
    const bool ok = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) == 0 &&
                    waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) {
        std::fprintf(stderr, "openssl dgst failed\n");
        std::exit(1);
    }
    return ms;
}

using benchstats::Median;

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric MiB argument parses as 0 and is rejected just below with exit code 2.
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    if (mib == 0 || rounds <= 0) {
        return 2;
    }
    char dir[] = "/tmp/yx-codesign-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        return 1;
    }
    const std::string path = std::string(dir) + "/signed.bin";
    yxsSignRequest request;
    request.file = path;
    request.keyPem = YX_BENCH_PKI_DIR "/vendor.key";
    request.chainPem = YX_BENCH_PKI_DIR "/vendor.chain.pem";
    request.identifier = "com.example.bench";
    // mib << 20 turns MiB into bytes: 64 becomes 67108864.
    if (!WriteFile(path, mib << 20) || yxfSignFile(request) != yxeSignerStatus::Ok) {
        std::fprintf(stderr, "cannot make the signed file\n");
        return 1;
    }
    const std::string requirement =
        "anchor apple generic and certificate leaf[subject.OU] = " YX_BENCH_TEAM_ID;

    // This first pair is discarded: it loads the file into the page cache and initialises the
    // library before anything is timed.
    CheckOnce(path, requirement); // warm the page cache and the library
    OpensslOnce(path);
    std::vector<double> check, openssl;
    // The two measurements alternate each round, so drift in system load affects both series
    // alike.
    for (int i = 0; i < rounds; ++i) {
        check.push_back(CheckOnce(path, requirement));
        openssl.push_back(OpensslOnce(path));
    }
    unlink(path.c_str());
    rmdir(dir);

    // Throughput is mib * 1000 / ms. For example, 64 MiB in 80 ms gives 800 MiB/s.
    const double c = Median(check), o = Median(openssl);
    std::printf("file: %zu MiB signed, %d rounds, medians\n", mib, rounds);
    std::printf("signature check (read, sealed copy, SHA-256, CMS, chain): %8.2f ms  %7.1f MiB/s\n", c,
                mib * 1000.0 / c);
    std::printf("openssl dgst -sha256:                                      %8.2f ms  %7.1f MiB/s\n", o,
                mib * 1000.0 / o);
    // A ratio above 1 means the signature check is slower than the bare openssl digest.
    std::printf("ratio check / openssl: %.3f (target <= 1.2)\n", c / o);
    return 0;
}
