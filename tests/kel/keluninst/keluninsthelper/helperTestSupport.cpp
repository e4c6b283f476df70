/*
 * Test helpers that drive the sandbox helper through real processes. The fixture steps go in
 * order: BuildSandbox writes the product folder with the sandbox tool, StartHelper launches the
 * helper and polls its socket until it accepts, and RunClient runs a client binary against it.
 * Scripts and fresh folders share one temporary folder that lasts until the program ends.
 * RecordLines, ModuleCalls and ResidentKiB read back what the uninstaller, the recording module
 * and /proc wrote.
 */
#include "helperTestSupport.h"

#include "kelcCrypto.h"
#include "yxcZqCryptoManager.h"

#include "yxTestTempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace helpertest {

namespace {

// Scripts live here until the test program ends.
const yxtest::TempDir& Scripts()
{
    // Function-local static: created on first use and shared by FreshDir and Script, whose
    // separate counters give names such as dir1 and script1.
    static const yxtest::TempDir dir("helpertest.");
    return dir;
}

} // namespace

ClientResult RunClient(const std::string& letters, int timeoutMs, const std::string& binary,
                       const std::vector<std::string>& extra, uid_t asUid)
{
    Process client;
    // A single request goes through the client library, as a product's uninstaller sends it.
    std::vector<std::string> argv = {binary, "--request", "--run-dir", Paths::RunDir()};
    // Only the single letter "r" omits --send, so the request goes through the client library;
    // "rr" or "nr" become "--send rr" or "--send nr".
    if (letters != "r") {
        argv.insert(argv.end(), {"--send", letters});
    }
    // A negative timeout leaves out --timeout entirely. For example, -1 gives a patience of 120000
    // + 60000 = 180000 ms.
    if (timeoutMs >= 0) {
        argv.insert(argv.end(), {"--timeout", std::to_string(timeoutMs)});
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    ClientResult result;
    // When the start fails, the result keeps status -1 and empty output.
    if (!client.Start(argv, asUid)) {
        return result;
    }
    // Without a limit of its own the client waits as long as the helper takes; the test not.
    const int patience = (timeoutMs >= 0 ? timeoutMs : kClientPatienceMs) + 60000;
    // Output and exit status each get the same patience.
    result.output = client.Rest(patience);
    result.status = client.Wait(patience);
    return result;
}

bool BuildProduct(const std::string& product, const std::string& module, const std::string& uninstaller,
                  const std::string& cipherModule)
{
    std::vector<std::string> argv = {KELSANDBOX, "--product",     product,    "--module",
                                     module,     "--uninstaller", uninstaller};
    if (!cipherModule.empty()) {
        argv.insert(argv.end(), {"--cipher-module", cipherModule});
    }
    Process tool;
    // Succeeds only if the tool starts and exits with status 0 within 60 s.
    return tool.Start(argv) && tool.Wait(60000) == 0;
}

bool BuildSandbox(const std::string& module, const std::string& uninstaller, const std::string& cipherModule)
{
    std::error_code ignored;
    // Errors are ignored, so a product folder that does not exist yet is fine. BuildProduct
    // expects the folder to be absent.
    fs::remove_all(Paths::Product(), ignored);
    return BuildProduct(Paths::Product(), module, uninstaller, cipherModule);
}

std::string FreshDir()
{
    static int counter = 0;
    const std::string path = Scripts().PathOf("dir" + std::to_string(++counter));
    fs::create_directories(path);
    return path;
}

std::string Script(const std::string& body, bool interpreterLine)
{
    static int counter = 0;
    const std::string path = Scripts().PathOf("script" + std::to_string(++counter));
    // With interpreterLine false, the file has no "#!" line.
    std::ofstream(path) << (interpreterLine ? "#!/bin/sh\n" : "") << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

bool AlterFile(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // Appends a single NUL byte, which changes the file's content while leaving its existing bytes
    // in place.
    return static_cast<bool>(out << '\0');
}

int Connect()
{
    return yxtest::RawConnect(Paths::Socket());
}

bool CanConnect()
{
    const int fd = Connect();
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool StartHelper(Process& helper, const std::vector<std::string>& launcher)
{
    std::error_code ignored;
    fs::create_directories(Paths::RunDir(), ignored);
    // Removing the old socket first means a successful connect can only come from the new helper.
    fs::remove(Paths::Socket(), ignored);
    std::vector<std::string> argv = launcher;
    argv.push_back(KEL_SANDBOX_HELPER);
    if (!helper.Start(argv)) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for up to 10 s. It gives up at once if the helper exits, returning false.
    while (std::chrono::steady_clock::now() < deadline && helper.Alive()) {
        if (CanConnect()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

static std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> RecordLines()
{
    return Lines(ReadText(Paths::Record()));
}

std::vector<std::string> ModuleCalls(pid_t pid)
{
    std::vector<std::string> calls;
    const std::string prefix = std::to_string(pid) + " ";
    for (const std::string& line : Lines(ReadText(ZQCF_RECORD_FILE))) {
        // The prefix ends in a space, so pid 12 does not match lines written by pid 123.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            calls.push_back(line.substr(prefix.size()));
        }
    }
    return calls;
}

long ResidentKiB(pid_t pid)
{
    std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 6, "VmRSS:") == 0) {
            // strtol skips the spaces after "VmRSS:" and reads the number in the unit /proc shows.
            // The function returns -1 when no such line exists.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

int RunShell(const std::string& command, std::string& output)
{
    // Standard error is merged into the captured output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // A command ended by a signal yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string EncryptInfo(const std::string& xml)
{
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(ZQCF_PATH);
    const std::string out = FreshDir() + "/info";
    bool ok = false;
    if (manager != nullptr) {
        kelcCrypto crypto(manager);
        ok = crypto.EncryptStringToFile(xml, out);
    }
    // The manager instance is freed whether or not encryption ran. A failed encryption returns ""
    // instead of the file's text.
    yxcZqCryptoManager::FreeInstance();
    return ok ? ReadText(out) : "";
}

} // namespace helpertest
