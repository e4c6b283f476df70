// Creating the listener: socket activation, binding, stale and foreign files at the path,
// and the cases where no listener can be had (the service then exits 1).
#include "svcTestSupport.h"

#include "plat/yxServiceHost.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace yx::plat;
using namespace svctest;

namespace {

// Copies the path together with its terminating NUL into sun_path, so the path must fit there; the
// callers here pass only socket paths inside temporary dirs.
sockaddr_un Address(const std::string& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

// A socket bound at path; listening when asked to. Without close-on-exec, so that it can be
// handed to a child.
int BoundSocket(const std::string& path, int type, bool listening)
{
    // Returns -1 when socket, bind or, for a listening socket, listen fails; a bound socket that
    // does not listen gives the stale and not-listening cases their socket file.
    const int fd = socket(AF_UNIX, type, 0);
    const sockaddr_un a = Address(path);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 ||
        (listening && listen(fd, 16) != 0)) {
        return -1;
    }
    return fd;
}

// True only when the client connects to kService in runDir and a reply arrives within 10000 ms
// carrying "reply" = true, which the test service puts in every reply.
bool RoundTrip(const std::string& runDir)
{
    yxcSvcClient client;
    yxSvcDictionary reply;
    return client.Connect(kService, runDir) &&
           client.SendAndWait({}, 10000, reply) == yxeSvcClientResult::Reply &&
           reply.at("reply") == yxSvcValue(true);
}

} // namespace

// Only a listening seqpacket socket is taken; a stream or datagram socket, or a seqpacket one that
// does not listen, must make the service exit 1.
TEST(SvcListener, TakesOnlyAUsableActivatedSocket)
{
    const struct {
        const char* name;
        int type;
        bool listening;
        bool usable;
    } cases[] = {
        {"listening seqpacket", SOCK_SEQPACKET, true, true},
        {"listening stream", SOCK_STREAM, true, false},
        {"datagram", SOCK_DGRAM, false, false},
        {"seqpacket not listening", SOCK_SEQPACKET, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yxtest::TempDir activated;
        yxtest::TempDir runDir; // stays empty: an activated service binds nothing of its own
        const std::string path = SocketPath(activated);
        ServerProcess server;
        ASSERT_TRUE(server.Start({ServerBinary(), runDir.Path(), kService}, [&] {
            // Runs in the child before exec. The socket activation protocol passes descriptors
            // from 3 on, counts them in LISTEN_FDS and names the receiving process in LISTEN_PID.
            // Exec keeps the pid, so getpid() here is the service's own.
            const int fd = BoundSocket(path, c.type, c.listening);
            // Exit status 126 keeps a setup failure apart from the exit 1 that the unusable cases
            // expect.
            if (fd < 0 || (fd != 3 && (dup2(fd, 3) != 3 || close(fd) != 0)))
                _exit(126);
            setenv("LISTEN_FDS", "1", 1);
            setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        }));
        if (c.usable) {
            ASSERT_EQ(server.Line(), "ready");
            EXPECT_TRUE(RoundTrip(activated.Path()));
            struct stat st {};
            // No socket file in the empty run dir shows that the service served on the activated
            // socket instead of binding its own.
            EXPECT_NE(lstat(SocketPath(runDir).c_str(), &st), 0);
        } else {
            EXPECT_EQ(server.ExitStatus(), 1);
        }
    }
}

TEST(SvcListener, StartsUnderSystemdSocketActivate)
{
    const char* tool = "/usr/bin/systemd-socket-activate";
    if (access(tool, X_OK) != 0) {
        GTEST_SKIP() << tool << " is not installed (package systemd)";
    }
    yxtest::TempDir activated;
    ServerProcess server;
    // The run dir does not exist: binding there would fail, so serving proves activation.
    ASSERT_TRUE(server.Start({tool, "--seqpacket", "-l", SocketPath(activated), ServerBinary(),
                              activated.Path() + "/missing", kService}));
    // The socket file appears at bind(), a moment before listen(): a connect in between is
    // refused, so keep trying until the tool listens.
    yxcSvcClient client;
    bool connected = false;
    // Up to 500 tries 10 ms apart, about five seconds; the assignment inside the condition keeps
    // the result of the last attempt.
    for (int i = 0; i < 500 && !(connected = client.Connect(kService, activated.Path())); ++i) {
        usleep(10000);
    }
    ASSERT_TRUE(connected);
    yxSvcDictionary reply;
    // The tool starts the service on this connection.
    ASSERT_EQ(client.SendAndWait({}, 10000, reply), yxeSvcClientResult::Reply);
    EXPECT_EQ(reply.at("reply"), yxSvcValue(true));
    // The service prints "ready" before it serves, so the line is already waiting once the reply
    // has come.
    EXPECT_EQ(server.Line(), "ready");
}

TEST(SvcListener, BindsWithModeForEveryUser)
{
    yxtest::TempDir dir;
    ServerProcess server;
    ASSERT_TRUE(server.StartService(dir.Path()));
    struct stat st {};
    ASSERT_EQ(lstat(SocketPath(dir).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Masking with 07777 drops the file type bits; the permission bits left must read 0666, read
    // and write for every user.
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_TRUE(RoundTrip(dir.Path()));
}

TEST(SvcListener, ReplacesAStaleSocket)
{
    yxtest::TempDir dir;
    const int stale = BoundSocket(SocketPath(dir), SOCK_SEQPACKET, false);
    ASSERT_GE(stale, 0);
    // A closed socket keeps its file, and a connect there is refused; the service must remove the
    // file and bind anew.
    ASSERT_EQ(close(stale), 0); // the file stays, nobody listens
    ServerProcess server;
    ASSERT_TRUE(server.StartService(dir.Path()));
    EXPECT_TRUE(RoundTrip(dir.Path()));
}

TEST(SvcListener, LeavesALiveSocketAlone)
{
    const struct {
        const char* name;
        int type;
    } cases[] = {{"seqpacket", SOCK_SEQPACKET}, {"stream", SOCK_STREAM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yxtest::TempDir dir;
        // The stream socket listens too, so a live socket of another type still blocks the service
        // rather than being replaced.
        const int live = BoundSocket(SocketPath(dir), c.type, true);
        ASSERT_GE(live, 0);
        ServerProcess server;
        ASSERT_TRUE(server.Start({ServerBinary(), dir.Path(), kService}));
        EXPECT_EQ(server.ExitStatus(), 1);
        // Still the live one's file: a new connection reaches it.
        const int probe = socket(AF_UNIX, c.type | SOCK_CLOEXEC, 0);
        const sockaddr_un a = Address(SocketPath(dir));
        EXPECT_EQ(connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof(a)), 0);
        close(probe);
        close(live);
    }
}

TEST(SvcListener, LeavesOtherFilesAlone)
{
    yxtest::TempDir dir;
    {
        std::ofstream f(SocketPath(dir));
        f << "not a socket";
    }
    ServerProcess server;
    ASSERT_TRUE(server.Start({ServerBinary(), dir.Path(), kService}));
    EXPECT_EQ(server.ExitStatus(), 1);
    std::ifstream f(SocketPath(dir));
    std::string text;
    std::getline(f, text);
    EXPECT_EQ(text, "not a socket");

    yxtest::TempDir dir2;
    // A folder at the socket path must likewise survive the failed start.
    ASSERT_EQ(mkdir(SocketPath(dir2).c_str(), 0700), 0);
    ServerProcess server2;
    ASSERT_TRUE(server2.Start({ServerBinary(), dir2.Path(), kService}));
    EXPECT_EQ(server2.ExitStatus(), 1);
    struct stat st {};
    EXPECT_EQ(stat(SocketPath(dir2).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Each case leaves the service without a listener: no folder to bind in, a service name with a
// slash, a name of "..", and a socket path past the 108 bytes of sun_path on Linux, since the
// 200-character name alone exceeds it.
TEST(SvcListener, NoListenerMeansExitStatusOne)
{
    yxtest::TempDir dir;
    const struct {
        const char* name;
        std::string runDir;
        std::string service;
    } cases[] = {
        {"missing run dir", dir.Path() + "/missing", kService},
        {"name with a slash", dir.Path(), "a/b"},
        {"dot dot", dir.Path(), ".."},
        {"path too long for a socket address", dir.Path(), std::string(200, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server;
        ASSERT_TRUE(server.Start({ServerBinary(), c.runDir, c.service}));
        EXPECT_EQ(server.ExitStatus(), 1);
    }
}
