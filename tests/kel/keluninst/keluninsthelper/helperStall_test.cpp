// Another local user runs the genuine client from a FUSE file system of its own whose open and
// read never answer anyone else, and asks the helper to serve it: directly, through an overlay
// in a user namespace of its own, with allow_other, and through an overlay that root made. The
// genuine client, run by a third user, must be answered within a few seconds every time, and
// the attacker never.
#include "helperTestSupport.h"
#include "stallMount.h"

#include "plat/yxBoundedCheck.h"
#include "plat/yxSenderVerify.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace helpertest;

namespace {

constexpr uid_t kUser = 64100;
constexpr int kAnswerWithinMs = 5000;
constexpr int kOverlayUnavailable = 99;

std::vector<std::string> ClientArgs(const std::string& program)
{
    return {program, "--request", "--run-dir", Paths::RunDir(), "--send", "r", "--timeout", "8000"};
}

class HelperStall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, Script("echo ran >> '" + Paths::Record() + "'\n")));
        ASSERT_TRUE(StartHelper(m_Helper));
    }

    // The attacker asks first; while its request is with the helper, the genuine client asks.
    // The genuine one is answered in time and its uninstaller run; the attacker gets no answer
    // (exit status 1: the helper ended its connection).
    void ExpectAttackerRefusedGenuineServed(Process& attacker)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const ClientResult genuine = RunClient("r", kAnswerWithinMs, KELDEMO_UNINST, {}, kUser);
        EXPECT_EQ(genuine.status, 0) << genuine.output;
        const int attackerStatus = attacker.Wait(20000);
        if (attackerStatus == kOverlayUnavailable) {
            GTEST_SKIP() << "an overlay over FUSE cannot be mounted in a user namespace here";
        }
        EXPECT_EQ(attackerStatus, 1) << "the attacker's client should be refused without an answer";
        EXPECT_EQ(RecordLines().size(), 1u);
        EXPECT_TRUE(m_Helper.Alive());
    }

    Process m_Helper;
};

} // namespace

// Without allow_other the helper could not open the file anyway (FUSE refuses root), but it is
// refused before it tries.
TEST_F(HelperStall, ClientRunDirectlyFromFuse)
{
    StallMount mount;
    const std::string why = mount.Start(false);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    Process attacker;
    ASSERT_TRUE(attacker.Start(ClientArgs(mount.Fuse() + "/client"), kAttacker));
    ExpectAttackerRefusedGenuineServed(attacker);
}

TEST_F(HelperStall, ClientRunFromFuseWithAllowOther)
{
    StallMount mount;
    const std::string why = mount.Start(true);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    Process attacker;
    ASSERT_TRUE(attacker.Start(ClientArgs(mount.Fuse() + "/client"), kAttacker));
    ExpectAttackerRefusedGenuineServed(attacker);

    // The file really does hold whoever else reads it: a reader as root is still waiting at
    // the deadline, so the helper above was never made to read it.
    const std::string file = mount.Fuse() + "/client";
    const auto result = yx::plat::yxfRunBounded(0, 1500, {}, [&file] {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        char byte;
        return fd >= 0 && read(fd, &byte, 1) == 1;
    });
    EXPECT_EQ(result, yx::plat::yxeBoundedResult::TimedOut);
    // That worker waits where SIGKILL cannot end it: it stays abandoned, its owner is refused
    // at once, and anyone else is still checked.
    EXPECT_EQ(yx::plat::yxfBoundedAbandoned(), 1u);
    EXPECT_EQ(yx::plat::yxfRunBounded(0, 1500, {}, [] { return true; }), yx::plat::yxeBoundedResult::Refused);
    EXPECT_EQ(yx::plat::yxfRunBounded(kUser, 1500, {}, [] { return true; }),
              yx::plat::yxeBoundedResult::Passed);
}

// The attacker's own user namespace: an overlay whose lower layer is its FUSE mount, the client
// run from the overlay.
TEST_F(HelperStall, ClientRunThroughOverlayInUserNamespace)
{
    StallMount mount;
    const std::string why = mount.Start(false);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    std::string command = "mount -t overlay overlay -o lowerdir=" + mount.Empty() + ":" + mount.Fuse() + " " +
                          mount.Overlay() + " || exit " + std::to_string(kOverlayUnavailable) + "; exec";
    for (const std::string& arg : ClientArgs(mount.Overlay() + "/client")) {
        command += " '" + arg + "'";
    }
    Process attacker;
    ASSERT_TRUE(attacker.Start({"/usr/bin/unshare", "-Urm", "/bin/sh", "-c", command}, kAttacker));
    ExpectAttackerRefusedGenuineServed(attacker);
}

// Overlays that root made, in a mount namespace of the client's own: their layers are judged
// where the client's mount table places them.
namespace {

// The client's command line, run from within a new mount namespace after setup, as uid.
std::vector<std::string> InOwnMountNamespace(const std::string& setup, const std::string& client, uid_t uid)
{
    std::string command = setup + " || exit " + std::to_string(kOverlayUnavailable) +
                          "; exec setpriv --reuid=" + std::to_string(uid) +
                          " --regid=" + std::to_string(uid) + " --clear-groups";
    for (const std::string& arg : ClientArgs(client)) {
        command += " '" + arg + "'";
    }
    return {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", command};
}

} // namespace

// A lower layer that is FUSE is refused, though the overlay is root's and FUSE lets root in.
TEST_F(HelperStall, RootOverlayWithFuseLayerIsRefused)
{
    StallMount mount;
    const std::string why = mount.Start(true);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string setup =
        "mount -t overlay overlay -o lowerdir=" + mount.Empty() + ":" + mount.Fuse() + " " + mount.Overlay();
    Process attacker;
    ASSERT_TRUE(attacker.Start(InOwnMountNamespace(setup, mount.Overlay() + "/client", kAttacker)));
    // Refused on sight: a check that opened the file would still be waiting at its deadline.
    EXPECT_NE(attacker.Wait(yx::plat::yxSENDER_CHECK_DEADLINE_MS - 500), -1)
        << "the client on a FUSE layer should be refused before the deadline";
    ExpectAttackerRefusedGenuineServed(attacker);
}

// Plain folders as layers pass, one of them named with a space (which the mount table escapes).
TEST_F(HelperStall, RootOverlayOfPlainFoldersIsServed)
{
    char tmpl[] = "/tmp/yx-overlay.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    const std::string lower = root + "/lower layer";
    const std::string empty = root + "/empty";
    const std::string merged = root + "/merged";
    std::string output;
    ASSERT_EQ(RunShell("chmod 755 '" + root + "' && mkdir '" + lower + "' '" + empty + "' '" + merged +
                           "' && cp '" KELDEMO_UNINST "' '" + lower + "/client' && chmod 755 '" + lower +
                           "/client'",
                       output),
              0)
        << output;
    // A read-only overlay needs two lower layers.
    const std::string setup = "mount -t overlay overlay -o 'lowerdir=" + lower + ":" + empty + "' " + merged;
    Process client;
    ASSERT_TRUE(client.Start(InOwnMountNamespace(setup, merged + "/client", kUser)));
    const int status = client.Wait(20000);
    RunShell("rm -rf '" + root + "'", output);
    if (status == kOverlayUnavailable) {
        GTEST_SKIP() << "an overlay cannot be mounted here";
    }
    EXPECT_EQ(status, 0) << "the genuine client on root's overlay should be answered";
    EXPECT_EQ(RecordLines().size(), 1u);
}
