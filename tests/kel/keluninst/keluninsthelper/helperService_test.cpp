// The sandbox helper end to end: real processes on its real socket, the signed demo
// uninstaller as client, the recording module in the product folder.
#include "helperTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace helpertest;

namespace {

constexpr const char* kReplyTrue = "reply: {\"reply\": true}";
constexpr int kEnded = 1; // the demo client's status when the helper ended the connection

class HelperService : public ::testing::Test {
protected:
    // A sandbox with the recording module and the given uninstaller, and the helper serving it.
    void Serve(const std::string& uninstaller = KELDEMO_UNINST,
               const std::string& module = ZQCF_RECORDING_PATH, const std::string& cipher = "")
    {
        ASSERT_TRUE(BuildSandbox(module, uninstaller, cipher));
        ASSERT_TRUE(StartHelper(m_Helper));
    }
    // An uninstaller script that records its run in the product's record file.
    static std::string Recording(const std::string& tail = "")
    {
        return Script("echo ran >> '" + Paths::Record() + "'\n" + tail);
    }

    Process m_Helper;
};

TEST_F(HelperService, GenuineUninstallerIsRunAsRootAndAnsweredTrue)
{
    Serve();
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string(kReplyTrue) + "\n");
    const std::vector<std::string> record = RecordLines();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find(" uid=0 euid=0 user=root payload=removed "), std::string::npos) << record[0];
    // Who asked, as the uninstaller learnt it from the helper and looked it up.
    EXPECT_NE(record[0].find(" asker=0:root "), std::string::npos) << record[0];
    EXPECT_TRUE(m_Helper.Alive());
}

TEST_F(HelperService, EmptyDictionaryRunsTheWholeSequence)
{
    Serve();
    const ClientResult r = RunClient("e");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(RecordLines().size(), 1u);
}

TEST_F(HelperService, TwoMessagesOnOneConnectionLoadTheModuleOnceAndReplyAfterEachRun)
{
    // Slow enough that a reply sent before its run ended would find fewer records.
    Serve(Recording("sleep 0.3"));
    Process client;
    ASSERT_TRUE(client.Start({KELDEMO_UNINST, "--request", "--run-dir", Paths::RunDir(), "--send", "rr"}));
    // Each run records only after its pause: a reply sent before its run ended would come
    // before that run's record line.
    EXPECT_EQ(client.Line(), std::optional<std::string>(kReplyTrue));
    EXPECT_GE(RecordLines().size(), 1u);
    EXPECT_EQ(client.Line(), std::optional<std::string>(kReplyTrue));
    EXPECT_EQ(RecordLines().size(), 2u);
    EXPECT_EQ(client.Wait(), 0);
    EXPECT_EQ(ModuleCalls(m_Helper.Pid()), std::vector<std::string>({"initialise", "decrypt", "decrypt"}));
}

TEST_F(HelperService, ClosedConnectionRunsNothing)
{
    Serve(Recording());
    for (int i = 0; i < 3; ++i) {
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        close(fd);
    }
    EXPECT_EQ(RunClient("r").status, 0);
    EXPECT_EQ(RecordLines().size(), 1u); // only the request's run
    EXPECT_TRUE(m_Helper.Alive());
}

TEST_F(HelperService, MismatchingUninstallerEndsTheHelperAfterReleasingTheModule)
{
    Serve();
    const std::string original = ReadText(Paths::Uninstaller());
    ASSERT_TRUE(AlterFile(Paths::Uninstaller()));
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, kEnded) << r.output;
    EXPECT_EQ(m_Helper.Wait(), 0);
    EXPECT_TRUE(RecordLines().empty()); // the altered file never ran
    EXPECT_EQ(ModuleCalls(m_Helper.Pid()), std::vector<std::string>({"initialise", "decrypt", "release"}));
}

TEST_F(HelperService, ModuleOfAnotherTeamEndsTheHelperWithoutRunning)
{
    Serve(Recording(), ZQCF_OTHERTEAM_PATH, ZQCF_PATH);
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, kEnded) << r.output;
    EXPECT_EQ(m_Helper.Wait(), 0);
    EXPECT_TRUE(RecordLines().empty());
}

TEST_F(HelperService, FailureStatusOfTheUninstallerStillAnswersTrue)
{
    Serve(Recording("exit 9"));
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(RecordLines().size(), 1u);
}

// A script finds its bundle from $0, as it would run by path: $0 must be the installed path,
// not the name of a descriptor, so that the bundle it derives is the real one.
TEST_F(HelperService, ScriptUninstallerSeesItsInstalledPathAsItsName)
{
    Serve(Script("echo \"$0\" >> '" + Paths::Record() + "'\ncd \"$(dirname \"$0\")/../..\" && pwd >> '" +
                 Paths::Record() + "'"));
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, 0) << r.output;
    // The folder two above the uninstaller's own, where the script went.
    const std::string bundle =
        std::filesystem::path(Paths::Uninstaller()).parent_path().parent_path().parent_path().string();
    EXPECT_EQ(RecordLines(), std::vector<std::string>({Paths::Uninstaller(), bundle}));
}

// A file that the kernel will not execute as it is (no "#!" line) runs through /bin/sh, as
// system() runs one: $0 is its installed path, and what it runs starts as clean as a native
// uninstaller: PATH and who asked alone (and the shell's own PWD), no descriptor beyond 0-2
// (3 is the one ls reads the folder with).
TEST_F(HelperService, UninstallerWithoutAnInterpreterLineRunsThroughTheShell)
{
    const std::string record = "'" + Paths::Record() + "'";
    Serve(Script("echo \"ran $0\" >> " + record + "\n" + "/usr/bin/env | /usr/bin/sort >> " + record + "\n" +
                     "echo \"fds $(/bin/ls /proc/self/fd | /usr/bin/paste -sd ,)\" >> " + record,
                 false));
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string(kReplyTrue) + "\n");
    EXPECT_EQ(RecordLines(),
              std::vector<std::string>({"ran " + Paths::Uninstaller(),
                                        "KEL_REQUEST_UID=" + std::to_string(getuid()),
                                        "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                        "PWD=/", "fds 0,1,2,3"}));
    EXPECT_TRUE(m_Helper.Alive());
}

// An uninstall takes as long as it takes: the helper waits for it, and the client (without a
// limit of its own, its default) waits for the reply that follows.
TEST_F(HelperService, LongUninstallerIsWaitedForAndAnswered)
{
    Serve(Script("sleep 30\necho ran >> '" + Paths::Record() + "'"));
    const auto start = std::chrono::steady_clock::now();
    const ClientResult r = RunClient("r", -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string(kReplyTrue) + "\n");
    EXPECT_EQ(RecordLines(), std::vector<std::string>({"ran"}));
    EXPECT_GE(took, std::chrono::seconds(30));
    EXPECT_TRUE(m_Helper.Alive());
}

TEST_F(HelperService, SenderThatIsNotTheSignedUninstallerIsIgnored)
{
    Serve(Recording());
    for (const char* client : {KELDEMO_UNINST_UNSIGNED, CLIENT_OTHERTEAM}) {
        // Dropped, and the connection closed so that it holds no room at the helper.
        const ClientResult r = RunClient("r", 5000, client);
        EXPECT_EQ(r.status, kEnded) << client << ": " << r.output;
    }
    EXPECT_TRUE(RecordLines().empty());
    EXPECT_TRUE(ModuleCalls(m_Helper.Pid()).empty()); // not even the module was loaded

    const ClientResult genuine = RunClient("r");
    EXPECT_EQ(genuine.status, 0) << genuine.output;
    EXPECT_EQ(RecordLines().size(), 1u);
    EXPECT_TRUE(m_Helper.Alive());
}

TEST_F(HelperService, MessageWithoutReplyContextRunsAndSendsNothing)
{
    Serve(Recording());
    // The second message's reply is the first reply the client sees: none came for the first.
    const ClientResult r = RunClient("nr");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string("sent without a reply context\n") + kReplyTrue + "\n");
    EXPECT_EQ(RecordLines().size(), 2u);
    EXPECT_TRUE(m_Helper.Alive());
}

} // namespace
