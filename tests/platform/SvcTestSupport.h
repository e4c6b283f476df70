// Shared by the service host tests: a temporary run dir, the test service in a child process
// with its event lines, and raw sockets for sending what a well-behaved client never would.
#pragma once

#include "yxTestTempDir.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace svctest {

inline const char* kService = "com.example.svctest";

class TempDir : public yxTestTempDir {
public:
    TempDir() : yxTestTempDir("svctest-") {}
    std::string SocketPath() const { return PathOf(kService); }
};

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess(); // kills the child if it still runs
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs argv (argv[0] a path) with standard output to a pipe; prepare runs in the child
    // just before exec.
    bool Start(const std::vector<std::string>& argv, const std::function<void()>& prepare = {});
    // The test service for runDir with extra options, waiting for its "ready" line.
    bool StartService(const std::string& runDir, const std::vector<std::string>& options = {});

    // The next line the child wrote, or nothing within timeoutMs.
    std::optional<std::string> Line(int timeoutMs = 5000);
    // Reads lines until one starts with prefix; the lines skipped are appended to skipped.
    std::optional<std::string> LineStartingWith(const std::string& prefix, std::vector<std::string>* skipped = nullptr,
                                                int timeoutMs = 5000);
    bool Alive();
    // The exit status, or -1 when the child has not exited normally within timeoutMs.
    int ExitStatus(int timeoutMs = 5000);
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffered;
    bool m_reaped = false;
    int m_status = 0;
};

std::string ServerBinary();

// A raw SOCK_SEQPACKET connection to path; -1 on failure.
int RawConnect(const std::string& path);
// The same, connected by a child switched to uid (and gid = uid) and handed back: the service
// sees uid as its peer. The folders on the way must let uid through.
int RawConnectAs(const std::string& path, uid_t uid);
// True when the peer closes fd (end of file or reset) within timeoutMs.
bool SeesEnd(int fd, int timeoutMs = 5000);
// True when a record is waiting on fd within timeoutMs.
bool HasRecord(int fd, int timeoutMs);

} // namespace svctest
