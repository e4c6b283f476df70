// The sandbox helper under bad input and load, its descriptors, and how it starts.
#include "helperTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace helpertest;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YX_TEST_ASAN 1
#endif
#endif

namespace {

constexpr int kTimedOut = 3;

// Waits until the peer closes fd; false when it is still open after timeoutMs.
bool ClosedByPeer(int fd, int timeoutMs = 5000)
{
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) {
        return false;
    }
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0 || (p.revents & (POLLHUP | POLLERR)) != 0;
}

std::vector<uint8_t> Header(const char magic[4], uint8_t version, uint8_t flags)
{
    std::vector<uint8_t> r(magic, magic + 4);
    r.push_back(version);
    r.push_back(flags);
    r.insert(r.end(), 10, 0); // reserved, message id 0
    return r;
}

class HelperLoad : public ::testing::Test {
protected:
    void Serve(const std::string& uninstaller = KELDEMO_UNINST)
    {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, uninstaller));
        ASSERT_TRUE(StartHelper(m_Helper));
    }
    void ExpectServing()
    {
        const ClientResult r = RunClient("r");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(m_Helper.Alive());
    }

    Process m_Helper;
};

TEST_F(HelperLoad, RecordsThatDoNotDecodeEndOnlyTheirConnection)
{
    Serve();
    std::vector<uint8_t> entry = Header("YXSV", 1, 1);
    const struct {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"empty record", {}},
        {"short header", {'Y', 'X', 'S', 'V', 1}},
        {"wrong magic", Header("XPC!", 1, 1)},
        {"wrong version", Header("YXSV", 2, 1)},
        {"both flags", Header("YXSV", 1, 3)},
        {"unknown flag", Header("YXSV", 1, 0x81)},
        {"truncated entry",
         [] {
             std::vector<uint8_t> r = Header("YXSV", 1, 1);
             r.insert(r.end(), {1, 5, 0, 'a'});
             return r;
         }()},
        {"oversized",
         [] {
             std::vector<uint8_t> r = Header("YXSV", 1, 1);
             r.resize(64 * 1024 + 1, 0);
             return r;
         }()},
        {"garbage", std::vector<uint8_t>(300, 0xA5)},
    };
    for (const auto& c : cases) {
        const int fd = Connect();
        ASSERT_GE(fd, 0) << c.what;
        EXPECT_EQ(send(fd, c.record.data(), c.record.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.record.size()))
            << c.what;
        EXPECT_TRUE(ClosedByPeer(fd)) << c.what;
        close(fd);
        EXPECT_TRUE(m_Helper.Alive()) << c.what;
    }
    ExpectServing();
}

TEST_F(HelperLoad, ThousandDroppedAndManyIdleConnectionsDoNotStopIt)
{
    Serve();
    for (int i = 0; i < 1000; ++i) {
        const int fd = Connect();
        ASSERT_GE(fd, 0) << i;
        close(fd);
    }
    // More idle peers than the host keeps: the oldest make room for newcomers.
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        const int fd = Connect();
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    ExpectServing();
    for (const int fd : idle) {
        close(fd);
    }
    ExpectServing();
}

TEST_F(HelperLoad, TwentyClientsAtOnceAreEachAnswered)
{
    Serve();
    std::vector<std::unique_ptr<Process>> clients;
    // Three users, each within the connections one user may hold at once.
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<Process>());
        ASSERT_TRUE(clients.back()->Start(
            {KELDEMO_UNINST, "--request", "--run-dir", Paths::RunDir(), "--send", "r", "--timeout", "60000"},
            static_cast<uid_t>(64200 + i % 3)));
    }
    for (auto& client : clients) {
        EXPECT_EQ(client->Rest(), "reply: {\"reply\": true}\n");
        EXPECT_EQ(client->Wait(), 0);
    }
    EXPECT_EQ(RecordLines().size(), 20u);
    EXPECT_TRUE(m_Helper.Alive());
}

TEST_F(HelperLoad, ClientLeavingWhileItsUninstallerRunsDoesNotHurtTheHelper)
{
    // The client gives up well before the run ends, but late enough to have been verified.
    Serve(Script("sleep 2\necho ran >> '" + Paths::Record() + "'"));
    const ClientResult gone = RunClient("r", 700);
    EXPECT_EQ(gone.status, kTimedOut) << gone.output;
    ExpectServing(); // waits for the first run, then gets its own
    EXPECT_EQ(RecordLines().size(), 2u);
}

TEST_F(HelperLoad, UninstallerInheritsNoDescriptorOfTheHelper)
{
    Serve();
    // Peers the helper holds while it runs the uninstaller, besides the client's own.
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(Connect());
    }
    ExpectServing();
    ExpectServing(); // and once more with the module loaded all along
    const std::vector<std::string> record = RecordLines();
    ASSERT_EQ(record.size(), 2u);
    for (const std::string& line : record) {
        const std::string tail = " fds=0,1,2";
        EXPECT_TRUE(line.size() > tail.size() &&
                    line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            << line;
    }
    for (const int fd : idle) {
        close(fd);
    }
}

TEST_F(HelperLoad, MemoryDoesNotGrowAcrossAThousandRequests)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(YX_TEST_ASAN)
    const char* const settle = "300";
    const char* const measured = "1000";
#else
    // Under AddressSanitizer only the leak checker at the end speaks, and every request costs
    // many times more: fewer requests show a leak all the same.
    const char* const settle = "20";
    const char* const measured = "200";
#endif
    Serve(Script("exit 0"));
    // The allocator settles during the first few hundred requests.
    ASSERT_EQ(RunClient("r", 60000, KELDEMO_UNINST, {"--count", settle}).status, 0);
    const long before = ResidentKiB(m_Helper.Pid());
    const ClientResult r = RunClient("r", 60000, KELDEMO_UNINST, {"--count", measured});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 200);
    const long after = ResidentKiB(m_Helper.Pid());
    ASSERT_GT(before, 0);
    ASSERT_GT(after, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(YX_TEST_ASAN)
    // Sixteen pages of slack: the allocator and the per-connection bookkeeping touch a few more
    // pages now and then (36 KiB was seen once), while a leak of even 70 bytes a request is more.
    // (Under AddressSanitizer freed memory sits in quarantine, so resident size says nothing; its
    // leak checker below does.)
    EXPECT_LE(after - before, 64) << before << " KiB before, " << after << " KiB after";
#endif

    // Ending the helper through a failed check lets the leak checker of a sanitizer build look
    // at everything the requests left behind: a leak would change the exit status.
    ASSERT_TRUE(AlterFile(Paths::Uninstaller()));
    EXPECT_EQ(RunClient("r").status, 1);
    EXPECT_EQ(m_Helper.Wait(), 0);
}

TEST(HelperStart, SocketActivatedStart)
{
    ASSERT_TRUE(BuildSandbox(ZQCF_PATH, KELDEMO_UNINST));
    std::error_code ignored;
    std::filesystem::create_directories(Paths::RunDir(), ignored);
    std::filesystem::remove(Paths::Socket(), ignored);
    Process activator;
    ASSERT_TRUE(activator.Start(
        {"/usr/bin/systemd-socket-activate", "--seqpacket", "-l", Paths::Socket(), KEL_SANDBOX_HELPER}));
    // The activator owns the socket; a helper that made its own would find it taken and end.
    for (int i = 0; i < 500 && !CanConnect(); ++i) {
        usleep(10000);
    }
    const ClientResult r = RunClient("rr", 20000);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(RecordLines().size(), 2u);
    EXPECT_TRUE(activator.Alive());
}

TEST(HelperStart, NoListenerEndsWithStatusOne)
{
    std::error_code ignored;
    std::filesystem::create_directories(Paths::RunDir(), ignored);
    std::filesystem::remove(Paths::Socket(), ignored);
    // A file that is not a socket stands where the socket belongs: it is left alone.
    std::ofstream(Paths::Socket()) << "not a socket";
    Process helper;
    ASSERT_TRUE(helper.Start({KEL_SANDBOX_HELPER}));
    EXPECT_EQ(helper.Wait(), 1);
    EXPECT_EQ(ReadText(Paths::Socket()), "not a socket");
    std::filesystem::remove(Paths::Socket(), ignored);
}

} // namespace
