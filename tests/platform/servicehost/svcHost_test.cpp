// The host serving real connections: the test service runs in a child process and reports
// each event it handles as a line; the test talks to it as clients do, or worse.
#include "svcTestSupport.h"

#include "plat/yxServiceHost.h"
#include "plat/yxSvcWire.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

using namespace yx::plat;
using namespace svctest;

namespace {

class SvcHost : public ::testing::Test {
protected:
    void StartService(const std::vector<std::string>& options = {})
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_TRUE(m_server.StartService(m_dir.Path(), options));
    }

    // One full request and reply on a fresh connection: the service still serves.
    void ExpectServes()
    {
        yxcSvcClient client;
        ASSERT_TRUE(client.Connect(kService, m_dir.Path()));
        yxSvcDictionary reply;
        ASSERT_EQ(client.SendAndWait({{"ping", true}}, 5000, reply), yxeSvcClientResult::Reply);
        EXPECT_EQ(reply, (yxSvcDictionary{{"echo:ping", true}, {"reply", true}}));
        EXPECT_TRUE(m_server.Alive());
    }

    std::vector<std::uint8_t> Encode(std::uint8_t flags, const yxSvcDictionary& body, std::uint64_t id = 1)
    {
        yxsSVCRECORD r;
        r.flags = flags;
        r.id = id;
        r.body = body;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(yxfSvcEncodeRecord(r, bytes));
        return bytes;
    }

    yxtest::TempDir m_dir;
    ServerProcess m_server;
};

int CountOpenDescriptors(pid_t pid)
{
    DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (d == nullptr) {
        return -1;
    }
    int n = 0;
    while (const dirent* e = readdir(d)) {
        n += e->d_name[0] != '.';
    }
    closedir(d);
    return n;
}

} // namespace

TEST_F(SvcHost, RoundTripWithReply)
{
    StartService();
    yxcSvcClient client;
    ASSERT_TRUE(client.Connect(kService, m_dir.Path()));
    yxSvcDictionary reply;
    ASSERT_EQ(client.SendAndWait({{"a", std::int64_t{7}}, {"b", std::string("text")}}, 5000, reply),
              yxeSvcClientResult::Reply);
    EXPECT_EQ(reply, (yxSvcDictionary{{"echo:a", true}, {"echo:b", true}, {"reply", true}}));
    EXPECT_EQ(m_server.LineStartingWith("message"), "message 1 keys=a,b reply=1");
}

TEST_F(SvcHost, EmptyDictionaryIsAMessage)
{
    StartService();
    yxcSvcClient client;
    ASSERT_TRUE(client.Connect(kService, m_dir.Path()));
    yxSvcDictionary reply;
    ASSERT_EQ(client.SendAndWait({}, 5000, reply), yxeSvcClientResult::Reply);
    EXPECT_EQ(reply, (yxSvcDictionary{{"reply", true}}));
}

TEST_F(SvcHost, MessageWithoutReplyContextGetsNoReply)
{
    StartService();
    const int fd = RawConnect(SocketPath(m_dir));
    ASSERT_GE(fd, 0);
    const auto rec = Encode(0, {{"x", true}});
    ASSERT_EQ(send(fd, rec.data(), rec.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rec.size()));
    // The line is written after the handler has done everything it would do.
    EXPECT_EQ(m_server.LineStartingWith("message"), "message 1 keys=x reply=0");
    EXPECT_FALSE(HasRecord(fd, 200));
    close(fd);
    ExpectServes();
}

TEST_F(SvcHost, TwoMessagesOnOneConnectionAreServedInOrder)
{
    StartService();
    yxcSvcClient client;
    ASSERT_TRUE(client.Connect(kService, m_dir.Path()));
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    ASSERT_TRUE(client.Send({{"first", true}}, true, &first));
    ASSERT_TRUE(client.Send({{"second", true}}, true, &second));
    ASSERT_NE(first, second);
    yxSvcDictionary reply;
    ASSERT_EQ(client.WaitForReply(first, 5000, reply), yxeSvcClientResult::Reply);
    EXPECT_EQ(reply.count("echo:first"), 1u);
    ASSERT_EQ(client.WaitForReply(second, 5000, reply), yxeSvcClientResult::Reply);
    EXPECT_EQ(reply.count("echo:second"), 1u);
    EXPECT_EQ(m_server.LineStartingWith("message"), "message 1 keys=first reply=1");
    EXPECT_EQ(m_server.LineStartingWith("message"), "message 1 keys=second reply=1");
}

TEST_F(SvcHost, BadRecordsEndTheirConnectionOnly)
{
    StartService();
    auto bytes = [](std::vector<std::uint8_t> v) { return v; };
    std::vector<std::uint8_t> wrongMagic = Encode(0, {});
    wrongMagic[0] = 'Z';
    std::vector<std::uint8_t> wrongVersion = Encode(0, {});
    wrongVersion[4] = 2;
    std::vector<std::uint8_t> oversized = Encode(0, {{"s", std::string(yxSVC_MAX_RECORD - 24, 'x')}});
    oversized.push_back(0);
    const struct {
        const char* name;
        std::vector<std::uint8_t> record;
    } cases[] = {
        {"garbage", bytes({'h', 'e', 'l', 'l', 'o'})},
        {"empty record", {}},
        {"wrong magic", wrongMagic},
        {"wrong version", wrongVersion},
        {"oversized", oversized},
        {"far oversized", std::vector<std::uint8_t>(2 * yxSVC_MAX_RECORD, 0x55)},
        {"a reply sent to the service", Encode(yxSVC_FLAG_IS_REPLY, {{"reply", true}})},
    };
    int connection = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = RawConnect(SocketPath(m_dir));
        ASSERT_GE(fd, 0);
        ++connection;
        ASSERT_EQ(send(fd, c.record.data(), c.record.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.record.size()));
        EXPECT_TRUE(SeesEnd(fd));
        close(fd);
        std::vector<std::string> skipped;
        EXPECT_EQ(m_server.LineStartingWith("error", &skipped),
                  "error " + std::to_string(connection) + " bad-record");
        for (const auto& line : skipped) {
            EXPECT_EQ(line.rfind("message", 0), std::string::npos) << line;
        }
    }
    ExpectServes();
    // One error event per connection: the next error line belongs to the checking client.
    EXPECT_EQ(m_server.LineStartingWith("error"), "error " + std::to_string(connection + 1) + " peer-ended");
}

TEST_F(SvcHost, EndOfFileGivesOneErrorEvent)
{
    StartService();
    const int fd = RawConnect(SocketPath(m_dir));
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(m_server.LineStartingWith("error"), "error 1 peer-ended");
    ExpectServes();
    EXPECT_EQ(m_server.LineStartingWith("error"), "error 2 peer-ended");
}

TEST_F(SvcHost, ThousandConnectionsOpenedAndDropped)
{
    StartService();
    ExpectServes(); // connection 1; let it settle before counting descriptors
    ASSERT_TRUE(m_server.LineStartingWith("error 1"));
    const int baseline = CountOpenDescriptors(m_server.Pid());
    ASSERT_GT(baseline, 0);
    for (int i = 0; i < 1000; ++i) {
        const int fd = RawConnect(SocketPath(m_dir));
        ASSERT_GE(fd, 0) << i;
        close(fd);
    }
    int errors = 0;
    while (errors < 1000) {
        const auto line = m_server.Line();
        ASSERT_TRUE(line) << "after " << errors << " error events";
        errors += line->rfind("error", 0) == 0;
    }
    EXPECT_EQ(CountOpenDescriptors(m_server.Pid()), baseline);
    ExpectServes();
    // Exiting from a handler with all those connections behind it: under the leak checker a
    // connection kept alive by its own handler would turn this status into a failure.
    yxcSvcClient client;
    ASSERT_TRUE(client.Connect(kService, m_dir.Path()));
    ASSERT_TRUE(client.Send({{"exit", true}}, false));
    EXPECT_EQ(m_server.ExitStatus(), 0);
}

// As many clients of one user at once as a user may hold.
TEST_F(SvcHost, AUsersShareOfClientsAtOnceAreEachAnswered)
{
    StartService({"--delay-ms", "20"});
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    const int n = static_cast<int>(yxSVC_MAX_CONNECTIONS_PER_UID);
    for (int i = 0; i < n; ++i) {
        clients.emplace_back([this, i, &answered] {
            yxcSvcClient client;
            if (!client.Connect(kService, m_dir.Path())) {
                return;
            }
            const std::string key = "client" + std::to_string(i);
            yxSvcDictionary reply;
            if (client.SendAndWait({{key, true}}, 10000, reply) == yxeSvcClientResult::Reply &&
                reply == yxSvcDictionary{{"echo:" + key, true}, {"reply", true}}) {
                ++answered;
            }
        });
    }
    for (auto& t : clients) {
        t.join();
    }
    EXPECT_EQ(answered.load(), n);
}

TEST_F(SvcHost, ClientGoneBeforeItsReplyDoesNotKillTheService)
{
    StartService({"--delay-ms", "300"});
    {
        yxcSvcClient client;
        ASSERT_TRUE(client.Connect(kService, m_dir.Path()));
        ASSERT_TRUE(client.Send({{"bye", true}}, true));
    } // closed while the handler still works on it
    EXPECT_EQ(m_server.LineStartingWith("message"), "message 1 keys=bye reply=1");
    EXPECT_EQ(m_server.LineStartingWith("error 1"), "error 1 send-failed"); // the reply met a closed socket
    ExpectServes();
}

TEST_F(SvcHost, PeerThatNeverReadsStallsOnlyItself)
{
    StartService();
    const int flood = RawConnect(SocketPath(m_dir));
    ASSERT_GE(flood, 0);
    const auto rec = Encode(yxSVC_FLAG_WANTS_REPLY, {{"f", true}});
    int sent = 0;
    while (sent < 20000 && send(flood, rec.data(), rec.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
        ++sent;
    }
    ASSERT_GT(sent, 0);
    ExpectServes(); // the flood's replies are stuck, the service is not
    close(flood);
}

// Replies that meet a full socket wait, and reading stops meanwhile; once the peer reads, every
// reply arrives once, in the order of the messages, and the connection is read again.
TEST_F(SvcHost, RepliesHeldBackByAFullSocketArriveInOrder)
{
    StartService();
    const int peer = RawConnect(SocketPath(m_dir));
    ASSERT_GE(peer, 0);
    // Far more replies than the socket holds, all asked for before any is read. A send that
    // waits a whole second shows that the service has stopped reading this peer.
    const int count = 20000;
    timeval wait{1, 0};
    ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait), 0);
    int sent = 0;
    for (; sent < count; ++sent) {
        const auto bytes = Encode(yxSVC_FLAG_WANTS_REPLY, {{"m" + std::to_string(sent), true}},
                                  static_cast<std::uint64_t>(sent + 1));
        if (send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
            break;
        }
    }
    ASSERT_LT(sent, count) << "the service kept reading a peer that reads none of its replies";

    timeval limit{10, 0};
    ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    std::vector<std::uint8_t> buffer(yxSVC_MAX_RECORD);
    const auto receive = [&](yxsSVCRECORD& reply) {
        const ssize_t n = recv(peer, buffer.data(), buffer.size(), 0);
        return n > 0 && yxfSvcDecodeRecord(buffer.data(), static_cast<std::size_t>(n), reply);
    };
    int received = 0;
    while (received < sent) {
        yxsSVCRECORD reply;
        ASSERT_TRUE(receive(reply)) << "reply " << received + 1 << " of " << sent << " did not come";
        ++received;
        ASSERT_EQ(reply.id, static_cast<std::uint64_t>(received));
        ASSERT_EQ(reply.body.count("echo:m" + std::to_string(received - 1)), 1u) << received;
    }
    // What the peer sent after the socket filled is read now.
    const auto late = Encode(yxSVC_FLAG_WANTS_REPLY, {{"late", true}}, 99999);
    ASSERT_GT(send(peer, late.data(), late.size(), MSG_NOSIGNAL), 0);
    yxsSVCRECORD reply;
    ASSERT_TRUE(receive(reply));
    EXPECT_EQ(reply.id, 99999u);
    close(peer);
    ExpectServes();
}

// Another user's connections beyond its share push out only its own idlest one, never one the
// service verified; with nothing of its own left to give, the newcomer is turned away. Other
// users are served throughout.
TEST_F(SvcHost, AUserOverItsShareCrowdsOutOnlyItself)
{
    StartService();
    ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0);
    const uid_t flooder = 64001;
    std::vector<int> own;
    for (std::size_t i = 0; i < yxSVC_MAX_CONNECTIONS_PER_UID; ++i) {
        own.push_back(RawConnectAs(SocketPath(m_dir), flooder));
        ASSERT_GE(own.back(), 0);
        ASSERT_TRUE(m_server.LineStartingWith("connect " + std::to_string(i + 1) + " "));
    }
    // The first is verified, the third is the latest to talk: the second is the idlest left.
    const auto verified = Encode(0, {{"verified", true}});
    ASSERT_EQ(send(own[0], verified.data(), verified.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(verified.size()));
    ASSERT_TRUE(m_server.LineStartingWith("message 1"));
    const auto talk = Encode(0, {{"talk", true}});
    ASSERT_EQ(send(own[2], talk.data(), talk.size(), MSG_NOSIGNAL), static_cast<ssize_t>(talk.size()));
    ASSERT_TRUE(m_server.LineStartingWith("message 3"));

    const int next = RawConnectAs(SocketPath(m_dir), flooder);
    ASSERT_GE(next, 0);
    EXPECT_EQ(m_server.Line(), "error 2 evicted"); // room is made before the newcomer is handed over
    EXPECT_TRUE(
        m_server.LineStartingWith("connect " + std::to_string(yxSVC_MAX_CONNECTIONS_PER_UID + 1) + " "));
    EXPECT_TRUE(SeesEnd(own[1]));
    EXPECT_FALSE(SeesEnd(own[0], 100));
    EXPECT_FALSE(SeesEnd(next, 100));
    ExpectServes(); // another uid: room as before

    // Now every connection of the flooder is verified: none of them goes, the newcomer does.
    own[1] = next;
    for (std::size_t i = 1; i < own.size(); ++i) {
        ASSERT_EQ(send(own[i], verified.data(), verified.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(verified.size()));
    }
    for (std::size_t i = 1; i < own.size(); ++i) {
        ASSERT_TRUE(m_server.LineStartingWith("message"));
    }
    const int refused = RawConnectAs(SocketPath(m_dir), flooder);
    ASSERT_GE(refused, 0);
    EXPECT_TRUE(SeesEnd(refused));
    for (int fd : own) {
        EXPECT_FALSE(SeesEnd(fd, 50));
    }
    ExpectServes();
    std::vector<std::string> skipped;
    m_server.LineStartingWith("never", &skipped, 200);
    for (const std::string& line : skipped) {
        EXPECT_EQ(line.find("evicted"), std::string::npos) << line;
    }
    for (int fd : own) {
        close(fd);
    }
    close(refused);
}

// A connection the service cancels gets its one error event and is closed; a record it sent
// after the cancelled one is never handled.
TEST_F(SvcHost, CancelClosesTheConnectionAndDiscardsTheRest)
{
    StartService();
    const int fd = RawConnect(SocketPath(m_dir));
    ASSERT_GE(fd, 0);
    const auto cancel = Encode(0, {{"cancel", true}});
    const auto after = Encode(0, {{"after", true}});
    ASSERT_EQ(send(fd, cancel.data(), cancel.size(), MSG_NOSIGNAL), static_cast<ssize_t>(cancel.size()));
    ASSERT_EQ(send(fd, after.data(), after.size(), MSG_NOSIGNAL), static_cast<ssize_t>(after.size()));
    EXPECT_EQ(m_server.LineStartingWith("cancelled"), "cancelled 1");
    EXPECT_EQ(m_server.Line(), "error 1 cancelled");
    EXPECT_TRUE(SeesEnd(fd));
    ExpectServes();
    std::vector<std::string> skipped;
    m_server.LineStartingWith("never", &skipped, 200);
    for (const std::string& line : skipped) {
        EXPECT_EQ(line.find("keys=after"), std::string::npos) << line;
    }
    close(fd);
}

TEST_F(SvcHost, RecordsThePeerAsTheKernelSawIt)
{
    StartService();
    const int fd = RawConnect(SocketPath(m_dir));
    ASSERT_GE(fd, 0);
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(m_server.LineStartingWith("connect"), "connect 1 pid=" + pid +
                                                        " uid=" + std::to_string(getuid()) +
                                                        " gid=" + std::to_string(getgid()) + " pidfd=" + pid);
    close(fd);
}

TEST_F(SvcHost, EveryDescriptorOfTheServiceIsCloseOnExec)
{
    StartService();
    const int fd = RawConnect(SocketPath(m_dir)); // so a connection and its pidfd are open too
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(m_server.LineStartingWith("connect 1"));
    const std::string dir = "/proc/" + std::to_string(m_server.Pid()) + "/fdinfo/";
    int checked = 0;
    for (int n = 3; n < 64; ++n) {
        std::ifstream info(dir + std::to_string(n));
        if (!info) {
            continue;
        }
        std::string key;
        unsigned long flags = 0;
        while (info >> key && key != "flags:") {
        }
        info >> std::oct >> flags;
        EXPECT_NE(flags & O_CLOEXEC, 0u) << "descriptor " << n;
        ++checked;
    }
    EXPECT_GE(checked, 4); // listener, epoll, connection, pidfd
    close(fd);
}

TEST(SvcClient, ReportsTimeoutAndTheConnectionsEnd)
{
    yxtest::TempDir dir;
    ServerProcess server;
    ASSERT_TRUE(server.StartService(dir.Path(), {"--delay-ms", "500"}));
    yxcSvcClient client;
    ASSERT_TRUE(client.Connect(kService, dir.Path()));
    yxSvcDictionary reply;
    EXPECT_EQ(client.SendAndWait({}, 50, reply), yxeSvcClientResult::TimedOut);
    EXPECT_TRUE(client.IsOpen());
    EXPECT_EQ(client.WaitForEnd(100), yxeSvcClientResult::TimedOut);
    ASSERT_TRUE(server.LineStartingWith("message"));
    kill(server.Pid(), SIGKILL);
    EXPECT_EQ(client.WaitForEnd(5000), yxeSvcClientResult::Ended);
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.Send({}, false));
}

// A negative limit is no limit: the reply that comes late is still taken, and so is the end.
TEST(SvcClient, NegativeLimitWaitsForTheReplyAndTheEnd)
{
    yxtest::TempDir dir;
    ServerProcess server;
    ASSERT_TRUE(server.StartService(dir.Path(), {"--delay-ms", "1500"}));
    yxcSvcClient client;
    ASSERT_TRUE(client.Connect(kService, dir.Path()));
    yxSvcDictionary reply;
    EXPECT_EQ(client.SendAndWait({}, -1, reply), yxeSvcClientResult::Reply);
    EXPECT_EQ(reply.count("reply"), 1u);
    std::thread killer([&server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(server.Pid(), SIGKILL);
    });
    EXPECT_EQ(client.WaitForEnd(-1), yxeSvcClientResult::Ended);
    killer.join();
}

TEST(SvcClient, ConnectFailsWithoutAService)
{
    yxtest::TempDir dir;
    yxcSvcClient client;
    EXPECT_FALSE(client.Connect(kService, dir.Path()));
    EXPECT_FALSE(client.Connect("a/b", dir.Path()));
    EXPECT_FALSE(client.IsOpen());
    yxSvcDictionary reply;
    EXPECT_EQ(client.SendAndWait({}, 10, reply), yxeSvcClientResult::Ended);
}
