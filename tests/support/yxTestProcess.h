// Child processes for the tests, with their standard output on a pipe read line by line, and
// raw connections to a service's socket.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace yxtest {

struct ChildOptions {
    bool quiet = false;            // standard input and error on /dev/null (else the test's own)
    bool dieWithParent = false;    // killed when the starting thread ends, even if the test aborts
    std::function<void()> prepare; // runs in the child just before exec
};

// The child gets no descriptor of the test program besides its standard streams.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs argv (argv[0] a path).
    bool Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // The next line of output, or nothing within timeoutMs (or at its end).
    std::optional<std::string> Line(int timeoutMs = 5000);
    // Everything the child still writes, until it closes its output.
    std::string Rest(int timeoutMs = 30000);
    // The exit status, 128+N for signal N, -1 when it did not end within timeoutMs.
    int Wait(int timeoutMs = 30000);
    // The exit status, or -1 when the child has not exited normally within timeoutMs.
    int ExitStatus(int timeoutMs = 5000);
    bool Alive();
    pid_t Pid() const { return m_pid; }
    // Takes over a child forked elsewhere (its output is not read); only before Start.
    void Adopt(pid_t pid) { m_pid = pid; }
    // Peak resident memory of the child in KiB once it has been waited for; -1 before.
    long MaxRssKiB() const { return m_maxRssKiB; }

private:
    bool Reap(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    bool m_reaped = false;
    int m_status = 0;
    long m_maxRssKiB = -1;
};

// A raw SOCK_SEQPACKET connection to the socket at path; -1 on failure.
int RawConnect(const std::string& path);
// The same, connected by a child switched to uid (and gid = uid) and handed back: the service
// sees uid as its peer. The folders on the way must let uid through.
int RawConnectAs(const std::string& path, uid_t uid);

} // namespace yxtest
