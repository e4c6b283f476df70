// Where the genuine client may run from. In a chroot that root made, its executable's mount lies
// outside the client's root, so its own mount table does not show it: it is served all the same,
// with the helper outside the chroot, beside it in its mount namespace, or inside it, and one run
// from another user's FUSE file system is refused whether the chroot shows that mount or not.
// And another user who floods a mount namespace with FUSE mounts until its table is megabytes
// long keeps no one there from being served.
#include "helperTestSupport.h"
#include "stallMount.h"

#include "plat/yxSenderVerify.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace helpertest;

namespace {

constexpr uid_t kUser = 64100;
constexpr int kSetupFailed = 99;

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// A fresh folder every user may pass through; removed by the caller once no process it started
// is left (the mounts made under it live in a mount namespace of that process's own, so the
// removal here sees plain folders only).
std::string FreshOpenDir(const char* prefix)
{
    std::string pattern = "/tmp/" + std::string(prefix) + ".XXXXXX";
    if (!mkdtemp(&pattern[0]) || chmod(pattern.c_str(), 0755) != 0) {
        return "";
    }
    return pattern;
}

void RemoveDir(const std::string& dir)
{
    std::string ignored;
    RunShell("rm -rf " + Quote(dir), ignored);
}

// The command line of a shell in a private mount namespace of its own that makes a chroot at
// root and then runs body, with R naming the root. The system's folders, /dev, /tmp (the test's
// scripts and FUSE mounts) and the build folder (helper, sandbox product, socket) are bound in,
// proc is mounted, and the genuine client is copied to /client: a file on the file system that
// holds the root itself, whose mount the chroot does not show.
std::vector<std::string> InChroot(const std::string& root, const std::string& body)
{
    const std::string setup = "set -e; R=" + Quote(root) +
                              "; mkdir \"$R/tmp\" \"$R/proc\" \"$R/dev\"; mount --rbind /tmp \"$R/tmp\"; "
                              "for d in usr etc bin sbin lib lib32 lib64 libx32; do "
                              "if [ -L /$d ]; then ln -s \"$(readlink /$d)\" \"$R/$d\"; "
                              "elif [ -d /$d ]; then mkdir \"$R/$d\"; mount --rbind /$d \"$R/$d\"; fi; done; "
                              "mount -t proc proc \"$R/proc\"; mount --rbind /dev \"$R/dev\"; "
                              "mkdir -p \"$R\"" +
                              Quote(KEL_BINARY_DIR) + "; mount --rbind " + Quote(KEL_BINARY_DIR) + " \"$R\"" +
                              Quote(KEL_BINARY_DIR) + "; cp " + Quote(KELDEMO_UNINST) +
                              " \"$R/client\"; chmod 755 \"$R/client\"; set +e; ";
    return {"/usr/bin/unshare",
            "-m",
            "--propagation",
            "private",
            "/bin/sh",
            "-c",
            "(" + setup + ") || exit " + std::to_string(kSetupFailed) + "; R=" + Quote(root) + "; " + body};
}

// A client's command line for the shell, run as uid.
std::string ClientCommand(const std::string& program, uid_t uid)
{
    return "/usr/bin/setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) +
           " --clear-groups " + program + " --request --run-dir " + Quote(Paths::RunDir()) +
           " --send r --timeout 8000";
}

// Starts the sandbox helper through launcher (shell words), waits for its socket, runs the
// command, and ends the helper; the command's status is the shell's.
std::string WithHelper(const std::string& launcher, const std::string& command)
{
    const std::string socket = Quote(Paths::Socket());
    return "rm -f " + socket + "; " + launcher + " " + Quote(KEL_SANDBOX_HELPER) +
           " >/dev/null 2>&1 & h=$!; i=0; while [ ! -S " + socket +
           " ] && [ $i -lt 500 ]; do sleep 0.02; "
           "i=$((i+1)); done; " +
           command + "; s=$?; kill $h 2>/dev/null; wait $h; exit $s";
}

class HelperPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, Script("echo ran >> '" + Paths::Record() + "'\n")));
    }

    // Runs argv to its end; its exit status (-1 when it does not end within a minute).
    int Run(const std::vector<std::string>& argv, uid_t asUid = 0)
    {
        Process p;
        EXPECT_TRUE(p.Start(argv, asUid));
        return p.Wait(60000);
    }
};

} // namespace

TEST_F(HelperPlace, GenuineClientInAChrootIsServed)
{
    const std::string client = "chroot \"$R\" " + ClientCommand("/client", kUser);
    struct Case {
        const char* helper;
        bool outside;
        std::string body;
    };
    const Case cases[] = {
        {"outside the namespace", true, "exec " + client},
        {"in the namespace, outside the chroot", false, WithHelper("", client)},
        {"inside the chroot", false, WithHelper("chroot \"$R\"", client)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("helper ") + c.helper);
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, Script("echo ran >> '" + Paths::Record() + "'\n")));
        Process helper;
        if (c.outside) {
            ASSERT_TRUE(StartHelper(helper));
        }
        const std::string root = FreshOpenDir("yx-chroot");
        ASSERT_FALSE(root.empty());
        const int status = Run(InChroot(root, c.body));
        RemoveDir(root);
        if (status == kSetupFailed) {
            GTEST_SKIP() << "a chroot cannot be made here (no mount namespace, or no bind mounts)";
        }
        EXPECT_EQ(status, 0) << "the genuine client in the chroot should be answered";
        EXPECT_EQ(RecordLines(), std::vector<std::string>{"ran"});
    }
}

// Another user's FUSE file system holds a copy of the genuine client; it is run in the chroot,
// where the chroot shows the mount (under /tmp) and where it does not (the file opened before
// entering, run through its descriptor). Refused at once both ways, and the genuine client,
// asking meanwhile, is served.
TEST_F(HelperPlace, ClientRunFromFuseInAChrootIsRefused)
{
    StallMount mount;
    const std::string why = mount.Start(true);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string file = Quote(mount.Fuse() + "/client");
    const std::string attacker = std::to_string(kAttacker);
    struct Case {
        const char* where;
        std::string body;
    };
    // The FUSE file system answers its owner only, and the kernel lets root in (allow_other): a
    // root shell whose real uid is the attacker's opens it, then enters the chroot.
    const Case cases[] = {
        {"shown in the chroot", "echo go; exec chroot \"$R\" " + ClientCommand(file, kAttacker)},
        {"outside the chroot's reach",
         "echo go; exec /usr/bin/setpriv --ruid=" + attacker + " /bin/sh -p -c 'exec 3<" + mount.Fuse() +
             "/client && exec chroot \"$0\" " + "/usr/bin/setpriv --reuid=" + attacker +
             " --regid=" + attacker + " --clear-groups /proc/self/fd/3 --request --run-dir " +
             Paths::RunDir() + " --send r --timeout 8000' \"$R\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, Script("echo ran >> '" + Paths::Record() + "'\n")));
        Process helper;
        ASSERT_TRUE(StartHelper(helper));
        const std::string root = FreshOpenDir("yx-chroot");
        ASSERT_FALSE(root.empty());
        Process client;
        ASSERT_TRUE(client.Start(InChroot(root, c.body)));
        const std::optional<std::string> go = client.Line(60000);
        // Refused on sight: a check that opened the file would still be waiting at its deadline.
        const int early = go ? client.Wait(yx::plat::yxSENDER_CHECK_DEADLINE_MS - 500) : -1;
        const ClientResult genuine = RunClient("r", 5000, KELDEMO_UNINST, {}, kUser);
        const int status = client.Wait(20000);
        RemoveDir(root);
        if (status == kSetupFailed) {
            GTEST_SKIP() << "a chroot cannot be made here (no mount namespace, or no bind mounts)";
        }
        EXPECT_EQ(early, 1) << "the client on FUSE should be refused without an answer, before the deadline";
        EXPECT_EQ(genuine.status, 0) << genuine.output;
        EXPECT_EQ(RecordLines(), std::vector<std::string>{"ran"});
        EXPECT_TRUE(helper.Alive());
    }
}

#ifdef YX_TEST_FUSEFLOOD
namespace {

// How many mounts, and how long the flood may take to make them (fusermount3 reads the whole
// table before each mount).
constexpr int kFloodMounts = 300;
constexpr int kFloodWithinMs = 200000;

// The figures the flood script prints, "<name> <value>" a line.
long Figure(const std::string& output, const std::string& name)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, name.size() + 1, name + " ") == 0) {
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

} // namespace

// An unused uid makes several hundred FUSE mounts through fusermount3 in a mount namespace that
// the genuine client shares, each on a folder whose path is long runs of spaces, until the table
// is megabytes long. As on Debian, /dev/fuse is open to every user, and the flooding user has a
// name (fusermount3 wants one): both made so in that namespace only.
TEST_F(HelperPlace, GenuineClientIsServedThroughAFloodedMountTable)
{
    Process helper;
    ASSERT_TRUE(StartHelper(helper));
    const std::string dir = FreshOpenDir("yx-flood");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir((dir + "/dev").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/flood").c_str(), 0755), 0);
    ASSERT_EQ(chown((dir + "/flood").c_str(), kAttacker, kAttacker), 0);
    const std::string attacker = std::to_string(kAttacker);
    const std::string d = Quote(dir);
    const std::string script =
        "(set -e; mount -t tmpfs -o size=1m,mode=755 tmpfs " + d + "/dev; mknod -m 666 " + d +
        "/dev/fuse c 10 229; mount --bind " + d + "/dev/fuse /dev/fuse; cp /etc/passwd " + d +
        "/dev/passwd; echo 'yxflood:x:" + attacker + ":" + attacker +
        "::/nonexistent:/usr/sbin/nologin' >> " + d + "/dev/passwd; mount --bind " + d +
        "/dev/passwd /etc/passwd) || exit " + std::to_string(kSetupFailed) +
        "; echo mounts $(/usr/bin/setpriv --reuid=" + attacker + " --regid=" + attacker + " --clear-groups " +
        Quote(YX_TEST_FUSEFLOOD) + " " + d + "/flood " + std::to_string(kFloodMounts) +
        "); echo bytes $(wc -c < /proc/self/mountinfo); a=$(date +%s%N); " +
        ClientCommand(Quote(KELDEMO_UNINST), kUser) +
        " >/dev/null 2>&1; s=$?; b=$(date +%s%N); echo status $s; " + "echo ms $(( (b - a) / 1000000 ))";
    Process flood;
    ASSERT_TRUE(flood.Start({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script}));
    std::string output;
    for (std::optional<std::string> line; (line = flood.Line(kFloodWithinMs));) {
        output += *line + "\n";
    }
    const int status = flood.Wait(kFloodWithinMs);
    RemoveDir(dir);
    if (status == kSetupFailed) {
        GTEST_SKIP() << "no mount namespace with /dev/fuse open to all could be made here";
    }
    ASSERT_EQ(status, 0) << output;
    const long mounts = Figure(output, "mounts");
    if (mounts <= 0) {
        GTEST_SKIP() << "FUSE cannot be mounted through fusermount3 here: " << output;
    }
    ASSERT_EQ(mounts, kFloodMounts) << "fewer mounts than asked for (mount_max?)\n" << output;
    const long bytes = Figure(output, "bytes");
    const long ms = Figure(output, "ms");
    std::cout << "flood: " << mounts << " FUSE mounts, mount table " << bytes
              << " bytes, genuine client answered in " << ms << " ms\n";
    RecordProperty("mounts", std::to_string(mounts));
    RecordProperty("tableBytes", std::to_string(bytes));
    RecordProperty("serveMs", std::to_string(ms));
    EXPECT_GT(bytes, 4l << 20) << "the flood should make the table megabytes long";
    EXPECT_EQ(Figure(output, "status"), 0) << output;
    EXPECT_EQ(RecordLines(), std::vector<std::string>{"ran"});
}
#else
TEST_F(HelperPlace, GenuineClientIsServedThroughAFloodedMountTable)
{
    GTEST_SKIP() << "the FUSE flood tool was not built";
}
#endif
