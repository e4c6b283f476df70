// Another local user floods the helper while the genuine client, run by a third user, asks to
// be served: churn with valid records, masses of idle connections, and senders that carry the
// genuine client's signature at the end of a 1 GiB file. Every flood is bounded in time and
// count; the genuine client must get its reply within a few seconds in every try.
#include "helperTestSupport.h"

#include "plat/yxServiceHost.h"
#include "plat/yxSvcWire.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace helpertest;

namespace {

constexpr uid_t kFlooder = 64001;
constexpr uid_t kUser = 64100;
constexpr int kTries = 3;
constexpr int kAnswerWithinMs = 5000; // from the request to its reply
constexpr int kFloodSeconds = 40;     // an upper bound: the flood is stopped once the tries are done

using Clock = std::chrono::steady_clock;

// A flood run by a forked child as kFlooder, until it is stopped or its time is up.
class Flood {
public:
    explicit Flood(const std::function<void(Clock::time_point)>& body)
    {
        m_pid = fork();
        if (m_pid == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(kFlooder, kFlooder, kFlooder) != 0 ||
                setresuid(kFlooder, kFlooder, kFlooder) != 0) {
                _exit(126);
            }
            body(Clock::now() + std::chrono::seconds(kFloodSeconds));
            _exit(0);
        }
    }
    ~Flood() { Stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    bool Started() const { return m_pid > 0; }
    // Still flooding (not ended early, for instance for lack of permission).
    bool Running() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    void Stop()
    {
        if (m_pid > 0) {
            kill(-m_pid, SIGKILL); // the flood's own children, when it made some
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

std::vector<std::uint8_t> ValidRecord()
{
    yx::plat::yxsSVCRECORD rec;
    rec.flags = yx::plat::yxSVC_FLAG_WANTS_REPLY;
    rec.id = 1;
    rec.body = {{"request", std::string("uninstall")}};
    std::vector<std::uint8_t> bytes;
    yx::plat::yxfSvcEncodeRecord(rec, bytes);
    return bytes;
}

// Connects again and again, keeping up to keep connections open (more than the helper holds),
// closing the oldest. With record, sends it on each new connection and again on all the others
// each time, so that the flood's connections always look busier than anyone else's.
void Connections(Clock::time_point until, std::size_t keep, const std::vector<std::uint8_t>* record)
{
    std::deque<int> open;
    for (std::size_t n = 0; n < 500000 && Clock::now() < until; ++n) {
        const int fd = Connect();
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (record) {
            (void)send(fd, record->data(), record->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            for (const int again : open) {
                (void)send(again, record->data(), record->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        open.push_back(fd);
        if (open.size() > keep) {
            close(open.front());
            open.pop_front();
        }
    }
    for (int fd : open) {
        close(fd);
    }
}

// Keeps `parallel` copies of program asking the helper, each in its own process.
void Senders(Clock::time_point until, const std::string& program, int parallel)
{
    setpgid(0, 0);
    int running = 0;
    for (int started = 0; started < 2000 && Clock::now() < until;) {
        while (running < parallel) {
            const pid_t pid = fork();
            if (pid == 0) {
                const int null = open("/dev/null", O_RDWR);
                dup2(null, 1);
                dup2(null, 2);
                execl(program.c_str(), program.c_str(), "--request", "--run-dir", Paths::RunDir().c_str(),
                      "--send", "r", "--timeout", "3000", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid < 0) {
                break;
            }
            ++running;
            ++started;
        }
        if (waitpid(-1, nullptr, 0) > 0) {
            --running;
        }
    }
}

// A copy of the genuine client that is 1 GiB long: its own bytes, a hole, then its genuine
// signature block and trailer, so everything but the length and the hash checks out.
std::string OversizedClient(const std::string& dir)
{
    const std::string genuine = ReadText(KELDEMO_UNINST);
    if (genuine.size() < 32) {
        return "";
    }
    const unsigned char* t = reinterpret_cast<const unsigned char*>(genuine.data()) + genuine.size() - 32;
    const std::size_t block =
        (std::size_t(t[0]) << 24) | (std::size_t(t[1]) << 16) | (std::size_t(t[2]) << 8) | t[3];
    const std::size_t original = genuine.size() - 32 - block;
    const std::string path = dir + "/keluninst";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(genuine.data(), static_cast<std::streamsize>(original));
    }
    const off_t size = (off_t(1) << 30) - static_cast<off_t>(block + 32);
    if (truncate(path.c_str(), size) != 0) {
        return "";
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(genuine.data() + original, static_cast<std::streamsize>(block + 32));
    }
    return chmod(path.c_str(), 0755) == 0 ? path : "";
}

class HelperFlood : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, Script("echo ran >> '" + Paths::Record() + "'\n")));
        ASSERT_TRUE(StartHelper(m_Helper));
    }

    // Every try of the genuine client, while the flood runs, is answered in time.
    void ExpectGenuineServed(Flood& flood)
    {
        ASSERT_TRUE(flood.Started());
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let the flood take hold
        ASSERT_TRUE(flood.Running());
        // The client itself gives up (status 3) when its reply takes longer than the limit.
        for (int i = 0; i < kTries; ++i) {
            const ClientResult r = RunClient("r", kAnswerWithinMs, KELDEMO_UNINST, {}, kUser);
            EXPECT_EQ(r.status, 0) << "try " << i << ": " << r.output;
        }
        EXPECT_TRUE(flood.Running()) << "the flood ended before the tries did";
        flood.Stop();
        EXPECT_EQ(RecordLines().size(), static_cast<std::size_t>(kTries)); // the flood ran nothing
        EXPECT_TRUE(m_Helper.Alive());
    }

    Process m_Helper;
};

} // namespace

TEST_F(HelperFlood, ChurnWithValidRecords)
{
    const std::vector<std::uint8_t> record = ValidRecord();
    Flood flood([&record](Clock::time_point until) { Connections(until, 96, &record); });
    ExpectGenuineServed(flood);
}

TEST_F(HelperFlood, ManyIdleConnections)
{
    Flood flood([](Clock::time_point until) { Connections(until, 512, nullptr); });
    ExpectGenuineServed(flood);
}

TEST_F(HelperFlood, OversizedSendersWithTheGenuineSignature)
{
    const std::string dir = FreshDir();
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.substr(0, dir.rfind('/')).c_str(), 0755), 0); // the flooder must reach it
    const std::string program = OversizedClient(dir);
    ASSERT_FALSE(program.empty());
    Flood flood([&program](Clock::time_point until) { Senders(until, program, 16); });
    ExpectGenuineServed(flood);
}
