// The client library against the sandbox helper: a signed C client built on it is answered, an
// unsigned caller (this test program) is not, the time limit holds while the uninstall goes on,
// and a missing helper is told apart from a silent one.
#include "helperTestSupport.h"
#include "keluninst/keluninst_client.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace helpertest;
namespace fs = std::filesystem;

namespace {

class ClientLibrary : public ::testing::Test {
protected:
    // The sandbox product with an uninstaller script that records its run, served by the helper.
    void Serve(const std::string& before = "")
    {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, Script(before + "echo ran >> '" + Paths::Record() + "'\n")));
        ASSERT_TRUE(StartHelper(m_Helper));
    }
    // The signed C client's result and output.
    static ClientResult Probe(int timeoutMs)
    {
        Process probe;
        ClientResult result;
        if (probe.Start({CLIENT_PROBE, Paths::RunDir(), std::to_string(timeoutMs)})) {
            result.output = probe.Rest(kClientPatienceMs);
            result.status = probe.Wait(kClientPatienceMs);
        }
        return result;
    }

    Process m_Helper;
};

TEST_F(ClientLibrary, SignedClientIsAnsweredOnceTheUninstallerHasRun)
{
    Serve();
    const ClientResult r = Probe(KEL_UNINST_TIMEOUT_DEFAULT);
    EXPECT_EQ(r.status, KEL_UNINST_ANSWERED) << r.output;
    EXPECT_EQ(r.output, "answered\n");
    EXPECT_EQ(RecordLines(), std::vector<std::string>({"ran"}));
    EXPECT_TRUE(m_Helper.Alive());
}

// This test program carries no signature: the helper drops its request and closes.
TEST_F(ClientLibrary, UnsignedCallerGetsNoAnswerAndNothingRuns)
{
    Serve();
    EXPECT_EQ(kel_uninst_request_at(Paths::RunDir().c_str(), 10000), KEL_UNINST_NO_ANSWER);
    EXPECT_TRUE(RecordLines().empty());
    EXPECT_TRUE(m_Helper.Alive());
}

// The limit ends the wait, not the uninstall: the run goes on and ends after the client gave up.
TEST_F(ClientLibrary, TimeLimitEndsTheWaitWhileTheUninstallGoesOn)
{
    const std::string go = FreshDir() + "/go";
    Serve("while [ ! -e '" + go + "' ]; do sleep 0.05; done\n");
    const ClientResult r = Probe(300);
    EXPECT_EQ(r.status, KEL_UNINST_TIMED_OUT) << r.output;
    EXPECT_TRUE(RecordLines().empty()) << "the client waited for the end of the run";
    ASSERT_TRUE(std::ofstream(go).good());
    for (int i = 0; i < 1000 && RecordLines().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(RecordLines(), std::vector<std::string>({"ran"}));
    EXPECT_TRUE(m_Helper.Alive());
}

// No socket, and a socket file nobody listens on: no helper, with errno saying why.
TEST_F(ClientLibrary, NoHelperIsToldApart)
{
    const std::string empty = FreshDir();
    errno = 0;
    EXPECT_EQ(kel_uninst_request_at(empty.c_str(), 1000), KEL_UNINST_NO_HELPER);
    EXPECT_EQ(errno, ENOENT);

    const std::string stale = empty + "/" + KEL_HELPER_ID;
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(stale.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, stale.c_str(), stale.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    errno = 0;
    EXPECT_EQ(kel_uninst_request_at(empty.c_str(), 1000), KEL_UNINST_NO_HELPER);
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_STREQ(kel_uninst_result_text(KEL_UNINST_NO_HELPER), "no helper: cannot connect or send");
}

TEST_F(ClientLibrary, TimeLimitBelowNoneIsRefusedWithoutConnecting)
{
    EXPECT_EQ(kel_uninst_request_at(FreshDir().c_str(), -2), KEL_UNINST_FAILED);
}

} // namespace
