// Shared by the service host tests: the socket in a temporary run dir, the test service in a child process
// with its event lines, and raw sockets for sending what a well-behaved client never would.
#pragma once

#include "yxTestProcess.h"
#include "yxTestTempDir.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace svctest {

inline const char* kService = "com.example.svctest";

// The test service's socket in a run dir.
inline std::string SocketPath(const yxtest::TempDir& runDir)
{
    return runDir.PathOf(kService);
}

// The test service, or another program, in a child process that dies with the test.
class ServerProcess : public yxtest::ChildProcess {
public:
    // Runs argv (argv[0] a path); prepare runs in the child just before exec.
    bool Start(const std::vector<std::string>& argv, const std::function<void()>& prepare = {});
    // The test service for runDir with extra options, waiting for its "ready" line.
    bool StartService(const std::string& runDir, const std::vector<std::string>& options = {});
    // Reads lines until one starts with prefix; the lines skipped are appended to skipped.
    std::optional<std::string> LineStartingWith(const std::string& prefix,
                                                std::vector<std::string>* skipped = nullptr,
                                                int timeoutMs = 5000);
};

std::string ServerBinary();

using yxtest::RawConnect;
using yxtest::RawConnectAs;
// True when the peer closes fd (end of file or reset) within timeoutMs.
bool SeesEnd(int fd, int timeoutMs = 5000);
// True when a record is waiting on fd within timeoutMs.
bool HasRecord(int fd, int timeoutMs);

} // namespace svctest
