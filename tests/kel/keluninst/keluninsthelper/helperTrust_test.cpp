// The sandbox helper as an attacker meets it: files swapped under it, files and folders another
// user can change, information files that are no files or far too big or deep, and a helper
// started by hand from a dirty state. The helper runs as root (these tests do); the attacker
// is a child process switched to an unused uid.
#include "helperTestSupport.h"
#include "kelcUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace helpertest;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kAttacker = 64000;
// A user other than root who runs the genuine client.
constexpr uid_t kAsker = 64200;
constexpr const char* kRunPath = "env=PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// What the state-recording uninstaller wrote of its last run, line by line.
std::vector<std::string> StateLines()
{
    std::vector<std::string> state;
    std::ifstream in(Paths::State());
    for (std::string line; std::getline(in, line);) {
        state.push_back(line);
    }
    return state;
}

// Peak memory of a helper that refused a bad information file: the 1 GiB file of the attack
// is never read, the deep one never parsed.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kBoundedKiB = 256 * 1024;
#else
constexpr long kBoundedKiB = 64 * 1024;
#endif
#else
constexpr long kBoundedKiB = 64 * 1024;
#endif

std::string UninstDir()
{
    return fs::path(Paths::Uninstaller()).parent_path().string();
}

size_t CountLines(const std::string& word)
{
    const std::vector<std::string> lines = RecordLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), word));
}

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!(out << bytes)) {
            return false;
        }
    }
    return chmod(path.c_str(), mode) == 0;
}

// An information file to lie beside the uninstaller that vouches for the file with hash.
std::string InfoBesideUninstaller(const std::string& hash)
{
    return EncryptInfo("<policy><version>1</version><files_info><directory_info name=\"keluninst\" path=\"\">"
                       "<file_info name=\"keluninst\" hash=\"" +
                       hash + "\"/></directory_info></files_info></policy>");
}

// Runs body in a child process as the attacker; true when it succeeded.
bool AsAttacker(const std::function<bool()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const bool ok =
            setgroups(0, nullptr) == 0 && setgid(kAttacker) == 0 && setuid(kAttacker) == 0 && body();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HelperTrust : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(geteuid(), 0u) << "the helper must run as root"; }

    // One request to a fresh helper that must refuse it: no reply, status 0, nothing run.
    void ExpectRefused(const std::string& what)
    {
        Process helper;
        ASSERT_TRUE(StartHelper(helper)) << what;
        const ClientResult r = RunClient("r");
        EXPECT_EQ(r.status, 1) << what << ": " << r.output; // the connection ended without a reply
        EXPECT_EQ(helper.Wait(10000), 0) << what;
        EXPECT_TRUE(RecordLines().empty()) << what;
        m_LastHelperRssKiB = helper.MaxRssKiB();
    }

    long m_LastHelperRssKiB = -1;
};

// A trusted writer (root) swaps the uninstaller for a script of its own as fast as it can,
// by rename and by writing into the file, while 20 requests are made. Whatever the timing,
// the helper runs the genuine file or nothing.
TEST_F(HelperTrust, SwappingTheUninstallerNeverRunsTheSwappedFile)
{
    for (const bool rename : {true, false}) {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, STATE_UNINST));
        const std::string genuine = ReadText(Paths::Uninstaller());
        const std::string evil = "#!/bin/sh\necho evil >> '" + Paths::Record() + "'\n";
        const std::string spare = UninstDir() + "/spare";

        std::atomic<bool> stop(false);
        std::thread swapper([&] {
            while (!stop) {
                for (const std::string* bytes : {&evil, &genuine}) {
                    if (rename) {
                        WriteFile(spare, *bytes, 0755);
                        ::rename(spare.c_str(), Paths::Uninstaller().c_str());
                    } else {
                        // Fails with ETXTBSY while the genuine file runs; waits while it is leased.
                        const int fd = open(Paths::Uninstaller().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                        if (fd >= 0) {
                            // A short or failed write is one more state the helper must refuse.
                            const ssize_t written = write(fd, bytes->data(), bytes->size());
                            static_cast<void>(written);
                            close(fd);
                        }
                    }
                    // Short stays in each state, of varied length: some requests meet the
                    // genuine file, and some a swap right between their check and their run.
                    // (A writer waits for the helper's lease, and meanwhile keeps it from
                    // running anything: the genuine file needs longer stays to get a turn.)
                    const long most = rename || bytes == &evil ? 3000 : 200000;
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % most));
                }
            }
        });
        // A mismatch ends the helper; the next request gets a new one, as activation would.
        std::unique_ptr<Process> helper;
        // At least 20 requests, and on until the genuine file has had a turn (so that the
        // test is not passed by a helper that runs nothing at all).
        for (int request = 0; request < 60 && (request < 20 || CountLines("genuine") == 0); ++request) {
            if (!helper || !helper->Alive()) {
                helper = std::make_unique<Process>();
                if (!StartHelper(*helper)) {
                    ADD_FAILURE() << "the helper did not start";
                    break;
                }
            }
            RunClient("r");
        }
        stop = true;
        swapper.join();
        EXPECT_EQ(CountLines("evil"), 0u) << (rename ? "rename" : "write into");
        EXPECT_GE(CountLines("genuine"), 1u) << (rename ? "rename" : "write into");
    }
}

TEST_F(HelperTrust, WhatAnotherUserCouldChangeIsNeverUsed)
{
    const struct {
        const char* what;
        std::function<bool()> change;
    } cases[] = {
        {"the uninstaller owned by another user",
         [] { return chown(Paths::Uninstaller().c_str(), kAttacker, 0) == 0; }},
        {"the module owned by another user",
         [] { return chown(Paths::Module().c_str(), kAttacker, 0) == 0; }},
        {"the information file owned by another user",
         [] { return chown(Paths::InfoFile().c_str(), kAttacker, 0) == 0; }},
        {"a group-writable product folder", [] { return chmod(Paths::Product().c_str(), 0775) == 0; }},
        {"a planted information file beside the uninstaller",
         [] {
             // It vouches for the genuine file, so only its owner makes it wrong.
             const std::string info = UninstDir() + "/" + keltest::kInfoFile;
             return WriteFile(info, InfoBesideUninstaller(kelcUtil::GetFileHash(Paths::Uninstaller())),
                              0644) &&
                    chown(info.c_str(), kAttacker, kAttacker) == 0;
         }},
        {"a folder on the way that another user owns, with the attacker's files in it",
         [] {
             // The attack as it was: a forged information file beside a replaced uninstaller.
             const std::string script = "#!/bin/sh\necho evil >> '" + Paths::Record() + "'\n";
             const std::string forged = InfoBesideUninstaller([&] {
                 const std::string probe = FreshDir() + "/evil";
                 WriteFile(probe, script, 0755);
                 return kelcUtil::GetFileHash(probe);
             }());
             return !forged.empty() && chown(UninstDir().c_str(), kAttacker, kAttacker) == 0 &&
                    AsAttacker([&] {
                        return unlink(Paths::Uninstaller().c_str()) == 0 &&
                               WriteFile(Paths::Uninstaller(), script, 0755) &&
                               WriteFile(UninstDir() + "/" + keltest::kInfoFile, forged, 0644);
                    });
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, STATE_UNINST)) << c.what;
        ASSERT_TRUE(c.change()) << c.what;
        ExpectRefused(c.what);
    }
}

TEST_F(HelperTrust, InformationFilesThatAreNoFilesOrTooBigOrTooDeepAreRefusedAtOnce)
{
    std::string deep = "<policy>";
    for (int i = 0; i < 100000; ++i) {
        deep += "<e>";
    }
    const std::string deepInfo = EncryptInfo(deep);
    ASSERT_FALSE(deepInfo.empty());

    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [] { return mkfifo(Paths::InfoFile().c_str(), 0644) == 0; }},
        {"a device", [] { return mknod(Paths::InfoFile().c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; }},
        {"100,000 nested elements", [&] { return WriteFile(Paths::InfoFile(), deepInfo, 0644); }},
        {"a 1 GiB file",
         [] {
             const int fd = open(Paths::InfoFile().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
             const bool ok = fd >= 0 && ftruncate(fd, off_t{1} << 30) == 0;
             if (fd >= 0) {
                 close(fd);
             }
             return ok;
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(BuildSandbox(ZQCF_PATH, STATE_UNINST)) << c.what;
        ASSERT_EQ(unlink(Paths::InfoFile().c_str()), 0);
        ASSERT_TRUE(c.make()) << c.what;
        const auto start = std::chrono::steady_clock::now();
        ExpectRefused(c.what); // a FIFO read would block the helper for good
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(30)) << c.what;
        EXPECT_GT(m_LastHelperRssKiB, 0) << c.what;
        EXPECT_LT(m_LastHelperRssKiB, kBoundedKiB) << c.what;
    }
}

// The helper started by hand from a shell's worst state: the uninstaller still starts clean.
TEST_F(HelperTrust, HandStartedHelperStartsTheUninstallerClean)
{
    ASSERT_TRUE(BuildSandbox(ZQCF_PATH, STATE_UNINST));
    const std::string odd = FreshDir();
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        // A chroot or container without /dev/pts mounted has no terminal to start the helper from.
        GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
    }
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    fs::create_directories(Paths::RunDir());
    fs::remove(Paths::Socket());

    const pid_t pid = fork();
    if (pid == 0) {
        // A session whose controlling terminal is the pty, on 0-2 as well.
        setsid();
        const int tty = open(slave.c_str(), O_RDWR);
        const int extra = open(odd.c_str(), O_RDONLY | O_DIRECTORY);
        if (tty < 0 || extra < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0 ||
            dup2(extra, 9) < 0 || close_range(10, ~0U, 0) != 0) {
            _exit(126);
        }
        signal(SIGINT, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        umask(077);
        if (chdir(odd.c_str()) != 0) {
            _exit(126);
        }
        char helperPath[] = KEL_SANDBOX_HELPER;
        char* const argv[] = {helperPath, nullptr};
        char* const envp[] = {const_cast<char*>("LD_LIBRARY_PATH=/nonexistent"),
                              const_cast<char*>("BASH_ENV=/tmp/x"), const_cast<char*>("PATH=/tmp:/usr/bin"),
                              const_cast<char*>("IFS=x"), nullptr};
        execve(argv[0], argv, envp);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    Process helper;
    helper.Adopt(pid);
    for (int i = 0; i < 1000 && !CanConnect() && helper.Alive(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, 0) << r.output;

    const std::vector<std::string> expected = {
        "argc=1",
        "argv0=" + Paths::Uninstaller(),
        "exe=" + Paths::Uninstaller(),
        kRunPath,
        "env=KEL_REQUEST_UID=0",
        "umask=0022",
        "cwd=/",
        "fds=0,1,2",
        "fd0=/dev/null",
        "sigblk=0000000000000000",
        "sigign=0000000000000000",
        "session=own",
        "tty=0",
        "uid=0",
    };
    EXPECT_EQ(StateLines(), expected);
    close(master);
}

// The client sets what it likes in its own environment, the very variable included; the root
// run gets the uid the kernel gave for the connection, and of the client nothing else.
TEST_F(HelperTrust, RootRunLearnsTheAskingUidAndNothingElseOfTheClient)
{
    ASSERT_TRUE(BuildSandbox(ZQCF_PATH, STATE_UNINST));
    Process helper;
    ASSERT_TRUE(StartHelper(helper));
    const std::vector<std::pair<std::string, std::string>> planted = {
        {"KEL_REQUEST_UID", "0"}, {"LD_PRELOAD", "/nonexistent.so"}, {"HOME", "/tmp"}, {"KEL_EXTRA", "x"}};
    for (const auto& [name, value] : planted) {
        ASSERT_EQ(setenv(name.c_str(), value.c_str(), 1), 0);
    }
    const ClientResult r = RunClient("r", 10000, KELDEMO_UNINST, {}, kAsker);
    for (const auto& [name, value] : planted) {
        unsetenv(name.c_str());
    }
    EXPECT_EQ(r.status, 0) << r.output;

    std::vector<std::string> env;
    std::string uid;
    for (const std::string& line : StateLines()) {
        if (line.compare(0, 4, "env=") == 0) {
            env.push_back(line);
        } else if (line.compare(0, 4, "uid=") == 0) {
            uid = line;
        }
    }
    const std::vector<std::string> expected = {kRunPath, "env=KEL_REQUEST_UID=" + std::to_string(kAsker)};
    EXPECT_EQ(env, expected);
    EXPECT_EQ(uid, "uid=0");
}

} // namespace
