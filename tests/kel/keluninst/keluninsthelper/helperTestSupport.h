// Real processes for the helper's tests: the sandbox product folder the sandbox helper is built
// for, the helper itself, its signed clients, and raw connections to its socket.
#pragma once

#include <grp.h>
#include <unistd.h>

#include "kelTestNames.h"
#include "yxTestProcess.h"
#include "yxTestTempDir.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace helpertest {

// Paths given by the build.
struct Paths {
    static std::string Product() { return KEL_SANDBOX_PRODUCT_DIR; }
    static std::string RunDir() { return KEL_SANDBOX_RUN_DIR; }
    static std::string Socket() { return RunDir() + "/" + KEL_HELPER_ID; }
    static std::string Uninstaller() { return Product() + keltest::kUninstSubpath; }
    static std::string Record() { return Product() + "uninstall.record"; }
    static std::string State() { return Product() + "uninstall.state"; }
    static std::string InfoFile() { return Product() + keltest::kInfoFile; }
    static std::string Module() { return Product() + keltest::kModuleFile; }
};

// A child process with its standard output on a pipe (standard input and error: /dev/null)
// and no other descriptor of the test program.
class Process : public yxtest::ChildProcess {
public:
    // asUid: run as that user (and group of the same number), without supplementary groups.
    bool Start(const std::vector<std::string>& argv, uid_t asUid = 0)
    {
        yxtest::ChildOptions options;
        options.quiet = true;
        if (asUid != 0) {
            options.prepare = [asUid] {
                if (setgroups(0, nullptr) != 0 || setresgid(asUid, asUid, asUid) != 0 ||
                    setresuid(asUid, asUid, asUid) != 0) {
                    _exit(126);
                }
            };
        }
        return ChildProcess::Start(argv, options);
    }
    std::optional<std::string> Line(int timeoutMs = 10000) { return ChildProcess::Line(timeoutMs); }
};

// A client run to its end: its status and output.
struct ClientResult {
    int status = -1;
    std::string output;
};

// How long a test waits for a client run without a time limit of its own.
constexpr int kClientPatienceMs = 120000;

// Runs a client binary (the signed demo uninstaller by default) against the sandbox helper,
// with --timeout timeoutMs; a negative timeoutMs leaves the client's default (no limit). The
// letters "r" alone make the client library's request; others go to --send.
ClientResult RunClient(const std::string& letters, int timeoutMs = 10000,
                       const std::string& binary = KELDEMO_UNINST, const std::vector<std::string>& extra = {},
                       uid_t asUid = 0);

// Builds a product folder (which must not exist) with the sandbox tool; an empty cipher module
// means the module itself.
bool BuildProduct(const std::string& product, const std::string& module, const std::string& uninstaller,
                  const std::string& cipherModule = "");
// Rebuilds the sandbox product folder.
bool BuildSandbox(const std::string& module, const std::string& uninstaller,
                  const std::string& cipherModule = "");
// A fresh folder under the test program's temporary folder, removed when the program ends.
std::string FreshDir();
// Writes an executable shell script to a fresh file in that temporary folder; returns its path.
// Without interpreterLine the file has no "#!" line: the kernel will not execute it as it is.
std::string Script(const std::string& body, bool interpreterLine = true);
// Appends one byte to a file.
bool AlterFile(const std::string& path);
// Information text encrypted by the test module, as the product writes it ("" on failure).
std::string EncryptInfo(const std::string& xml);

// Starts the sandbox helper (removing a stale socket first) and waits until it listens.
// launcher: words run before the helper's path (a wrapper such as faketime).
bool StartHelper(Process& helper, const std::vector<std::string>& launcher = {});
// Whether a connection to the helper's socket succeeds.
bool CanConnect();
// A raw SOCK_SEQPACKET connection to the helper's socket, or -1.
int Connect();

// Lines of the record file of the sandbox's uninstaller ("" when absent).
std::vector<std::string> RecordLines();
// Lines the recording module wrote for pid.
std::vector<std::string> ModuleCalls(pid_t pid);
// Resident memory of a process in KiB, from /proc, or -1.
long ResidentKiB(pid_t pid);

using yxtest::ReadText;

// Runs a shell command; its exit status (-1 when it did not exit) and its output and errors.
int RunShell(const std::string& command, std::string& output);

} // namespace helpertest
