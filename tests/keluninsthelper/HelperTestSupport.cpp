/*
 * Support for the helper tests. Process forks and executes a program, optionally as another user,
 * and collects its standard output through a pipe, one line at a time. Other helpers build on
 * Process: RunClient starts the client and gathers everything it prints, and BuildProduct runs the
 * sandbox tool. StartHelper starts the helper and polls its socket until it accepts connections.
 * The remaining functions make scripts and folders that last until the test program ends, and read
 * the files the uninstaller, the module and /proc leave behind.
 */
#include "HelperTestSupport.h"

#include "yxTestTempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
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

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll treats a negative timeout as waiting forever.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Scripts live here until the test program ends.
const yxTestTempDir& Scripts()
{
    // Created on first use and removed when static objects are destroyed at program exit.
    static const yxTestTempDir dir("helpertest.");
    return dir;
}

} // namespace

// A process that was never reaped is killed and waited for, so no child outlives its object.
Process::~Process()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) {
        close(m_out);
    }
}

bool Process::Start(const std::vector<std::string>& argv, uid_t asUid)
{
    int out[2];
    if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        // The pointers refer to argv's strings, which stay alive in the child until execv.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        // The child's output goes to the pipe and its input and errors go to /dev/null.
        // close_range then closes every other descriptor, including the spare /dev/null and pipe
        // ends. 126 marks a failed setup and 127 a failed exec.
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(null, 2) < 0 ||
            close_range(3, ~0U, 0) != 0) {
            _exit(126);
        }
        // The groups are dropped before the group ids, and the group ids before the user id,
        // because after setresuid the child could no longer change its groups. An asUid of 0 keeps
        // the caller's identity, and the group id reuses the uid's number.
        if (asUid != 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(asUid, asUid, asUid) != 0 || setresuid(asUid, asUid, asUid) != 0)) {
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    // Closing the parent's write end lets reads reach end of file once the child and its
    // descendants close theirs.
    close(out[1]);
    m_pid = pid;
    m_out = out[0];
    return true;
}

std::optional<std::string> Process::Line(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        // After end of file, only complete buffered lines are returned. A trailing partial line
        // stays in m_buffer for Rest.
        if (m_out < 0) {
            return std::nullopt;
        }
        pollfd p = {m_out, POLLIN, 0};
        // A timeout returns nothing but leaves the pipe open, so a later call can go on reading.
        if (poll(&p, 1, RemainingMs(deadline)) <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n <= 0) {
            close(m_out);
            m_out = -1;
            continue;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string Process::Rest(int timeoutMs)
{
    std::string all;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // One deadline covers all lines. Reading stops at end of file or when time runs out, and any
    // unterminated text is appended last.
    while (const auto line = Line(RemainingMs(deadline))) {
        all += *line + "\n";
    }
    all += m_buffer;
    m_buffer.clear();
    return all;
}

int Process::Wait(int timeoutMs)
{
    if (m_reaped) {
        return m_status;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // Checks without blocking every 5 ms. The result is the exit code, or 128 plus the signal
        // number (SIGKILL gives 137). -1 means still running when time ran out, or a waitpid
        // error.
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        if (r < 0 || RemainingMs(deadline) == 0) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool Process::Alive()
{
    // Wait(0) performs one check and reaps a child that has already exited.
    return m_pid > 0 && Wait(0) == -1 && !m_reaped;
}

ClientResult RunClient(const std::string& letters, int timeoutMs, const std::string& binary,
                       const std::vector<std::string>& extra, uid_t asUid)
{
    Process client;
    std::vector<std::string> argv = {binary,   "--request", "--run-dir", Paths::RunDir(), "--send", letters,
                                     "--timeout", std::to_string(timeoutMs)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ClientResult result;
    // If the client cannot be started, the default-constructed result is returned.
    if (!client.Start(argv, asUid)) {
        return result;
    }
    // Output is read for a minute longer than the client's own timeout.
    result.output = client.Rest(timeoutMs + 60000);
    result.status = client.Wait();
    return result;
}

bool BuildProduct(const std::string& product, const std::string& module, const std::string& uninstaller,
                  const std::string& cipherModule)
{
    std::vector<std::string> argv = {KEL_SANDBOX_TOOL, "--product", product, "--module", module,
                                     "--uninstaller", uninstaller};
    if (!cipherModule.empty()) {
        argv.insert(argv.end(), {"--cipher-module", cipherModule});
    }
    Process tool;
    // Succeeds only if the tool exits with status 0 within 60 seconds.
    return tool.Start(argv) && tool.Wait(60000) == 0;
}

bool BuildSandbox(const std::string& module, const std::string& uninstaller, const std::string& cipherModule)
{
    std::error_code ignored;
    // The previous product folder is removed first, so the tool starts from nothing.
    fs::remove_all(Paths::Product(), ignored);
    return BuildProduct(Paths::Product(), module, uninstaller, cipherModule);
}

std::string TempDir()
{
    static int counter = 0;
    // The counter gives each call a new name within the test program.
    const std::string path = Scripts().PathOf("dir" + std::to_string(++counter));
    fs::create_directories(path);
    return path;
}

std::string Script(const std::string& body)
{
    static int counter = 0;
    const std::string path = Scripts().PathOf("script" + std::to_string(++counter));
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

bool AlterFile(const std::string& path)
{
    // Appends one NUL byte, so the contents no longer match while everything before it stays the
    // same.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    return static_cast<bool>(out << '\0');
}

int Connect()
{
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = Paths::Socket();
    // The path and its terminating NUL must both fit in sun_path.
    if (path.size() >= sizeof address.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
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

bool StartHelper(Process& helper)
{
    std::error_code ignored;
    fs::create_directories(Paths::RunDir(), ignored);
    // A leftover socket file is removed before the helper starts, so a successful connection can
    // only come from this helper.
    fs::remove(Paths::Socket(), ignored);
    if (!helper.Start({KEL_SANDBOX_HELPER})) {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for up to 10 seconds, and stops early if the helper has exited.
    while (RemainingMs(deadline) > 0 && helper.Alive()) {
        if (CanConnect()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string.
    text << in.rdbuf();
    return text.str();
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
    return Lines(ReadFile(Paths::Record()));
}

std::vector<std::string> ModuleCalls(pid_t pid)
{
    std::vector<std::string> calls;
    const std::string prefix = std::to_string(pid) + " ";
    for (const std::string& line : Lines(ReadFile(ZQCF_RECORD_FILE))) {
        // The prefix includes the space, so pid 42 matches "42 Decrypt", giving "Decrypt", but not
        // "420 Decrypt".
        if (line.compare(0, prefix.size(), prefix) == 0) {
            calls.push_back(line.substr(prefix.size()));
        }
    }
    return calls;
}

long ResidentKiB(pid_t pid)
{
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 6, "VmRSS:") == 0) {
            // strtol skips the spaces after the label and reads the value in kB. -1 means there is
            // no such line, for example when the process is gone.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

int RunShell(const std::string& command, std::string& output)
{
    // Standard error is merged into the output, which is appended to rather than replaced. Returns
    // -1 if popen fails or the shell did not exit normally.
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace helpertest
