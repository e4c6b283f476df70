/*
 * Runs the test service, or another program, as a child that dies with the test, and waits on raw
 * sockets. StartService builds the service command line, starts it through Start and needs "ready"
 * as its first line. The other waits give false or an empty optional once their time limit runs
 * out.
 */
#include "svcTestSupport.h"

#include "plat/yxServiceHost.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace svctest {

bool ServerProcess::Start(const std::vector<std::string>& argv, const std::function<void()>& prepare)
{
    yxtest::ChildOptions options;
    options.dieWithParent = true;
    options.prepare = prepare;
    return ChildProcess::Start(argv, options);
}

bool ServerProcess::StartService(const std::string& runDir, const std::vector<std::string>& options)
{
    std::vector<std::string> argv = {ServerBinary(), runDir, kService};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!Start(argv)) {
        return false;
    }
    const auto line = Line();
    return line && *line == "ready";
}

std::optional<std::string> ServerProcess::LineStartingWith(const std::string& prefix,
                                                           std::vector<std::string>* skipped, int timeoutMs)
{
    for (;;) {
        auto line = Line(timeoutMs);
        // rfind at position 0 is a starts-with test. An empty optional, from a timeout or the end
        // of output, is returned as it is, and each read gets the full timeoutMs.
        if (!line || line->rfind(prefix, 0) == 0) {
            return line;
        }
        if (skipped != nullptr) {
            skipped->push_back(*line);
        }
    }
}

std::string ServerBinary()
{
    return YX_SVC_TEST_SERVER;
}

bool SeesEnd(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    // Zero from recv is an orderly close and ECONNRESET a reset; a data byte read here is consumed
    // and counts as no end.
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

bool HasRecord(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char c;
    // MSG_PEEK leaves the record queued for the test's own read.
    return recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
}

} // namespace svctest
