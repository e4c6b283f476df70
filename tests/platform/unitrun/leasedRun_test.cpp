// Leased runs without a service manager: a probe that records how it was started, started
// from a caller in a deliberately dirty state; files that are not the leased one never run;
// what opening with a lease refuses. Files of another owner are made by chown (root only).
#include "plat/yxLeasedRun.h"
#include "plat/yxTransientUnit.h"
#include "plat/yxcTrustedOwners.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using yx::plat::yxeLeasedRun;
using yx::plat::yxsLEASEDRUN;

namespace {

constexpr uid_t kForeign = 64000;

// The environment the tests hand over: the program must see exactly this.
const std::vector<std::string> kEnvironment = {"PATH=/usr/bin:/bin", "YXTEST_WORD=one two"};

// A script that records its $0 and one variable, run through its "#!" line or, without one,
// through the shell.
const std::string kRecordingScript = "printf '%s\\n' \"$0\" \"$YXTEST_WORD\" > \"$0.state\"\n";

// What a program run as path recorded ("<path>.state"), line by line; empty when nothing ran.
std::vector<std::string> StateOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(yxtest::ReadText(path + ".state"));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class LeasedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.Ok());
        // Only its owner may change the folder, as the trusted-owner rule wants.
        ASSERT_EQ(chmod(m_Dir.Path().c_str(), 0755), 0);
    }

    // A file of this user's in the folder, with mode.
    std::string Place(const std::string& name, const std::string& bytes, mode_t mode = 0755)
    {
        const std::string path = m_Dir.Write(name, bytes);
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    }
    std::string PlaceProbe(const std::string& name = "probe")
    {
        return Place(name, yxtest::ReadText(YX_TEST_LEASED_PROBE));
    }

    // Opened and leased; the test fails when it cannot be.
    int Open(const std::string& path)
    {
        std::string why;
        const int fd = yx::plat::yxfOpenLeased(path.c_str(), m_Owners, &why);
        EXPECT_GE(fd, 0) << path << ": " << why;
        return fd;
    }

    static yxsLEASEDRUN RunOf(int fd, const std::string& path)
    {
        yxsLEASEDRUN run;
        run.fd = fd;
        run.path = path;
        run.unitName = "yxtest-leased.service";
        run.unitDescription = "leased-run test";
        run.environment = kEnvironment;
        return run;
    }

    yxtest::TempDir m_Dir{"yxleased-"};
    // Root, and whoever runs the tests.
    const yx::plat::yxcTrustedOwners m_Owners{geteuid()};
};

// The caller is started by hand from a shell's worst state: 0 closed, a descriptor it does not
// close on execution, a signal blocked and one ignored, a strict umask, an odd working folder.
// The program gets none of it, and the caller gets all of it back.
TEST_F(LeasedRun, ADirtyCallerStartsTheProgramClean)
{
    const std::string probe = PlaceProbe();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Opened first, so that the leased descriptor is not the closed 0.
        const int fd = yx::plat::yxfOpenLeased(probe.c_str(), m_Owners);
        const int extra = open(m_Dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        if (fd < 0 || extra < 0 || dup2(extra, 9) != 9 || close(0) != 0 || chdir(m_Dir.Path().c_str()) != 0 ||
            signal(SIGUSR2, SIG_IGN) == SIG_ERR || sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0) {
            _exit(10);
        }
        umask(077);
        if (yx::plat::yxfRunLeasedClean(RunOf(fd, probe)) != yxeLeasedRun::Ended) {
            _exit(12);
        }
        // The lease has gone; the caller's own state is as it was.
        sigset_t now;
        struct sigaction usr2 = {};
        struct sigaction interrupt = {};
        const bool restored = fcntl(fd, F_GETLEASE) == F_UNLCK && umask(0) == 077 &&
                              sigprocmask(SIG_BLOCK, nullptr, &now) == 0 && sigismember(&now, SIGUSR1) == 1 &&
                              sigismember(&now, SIGCHLD) == 0 && sigaction(SIGUSR2, nullptr, &usr2) == 0 &&
                              usr2.sa_handler == SIG_IGN && sigaction(SIGINT, nullptr, &interrupt) == 0 &&
                              interrupt.sa_handler == SIG_DFL;
        _exit(restored ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::vector<std::string> expected = {
        "argc=1",
        "argv0=" + probe,
        "exe=" + probe,
        "env=" + kEnvironment[0],
        "env=" + kEnvironment[1],
        "umask=0022",
        "cwd=/",
        "fds=0,1,2",
        "fd0=/dev/null",
        "sigblk=0000000000000000",
        "sigign=0000000000000000",
        "session=own",
    };
    EXPECT_EQ(StateOf(probe), expected);
}

// A "#!" script by its path, and a file without one through the shell, both with $0 the path and
// the environment handed over.
TEST_F(LeasedRun, ScriptsRunByTheirPathWithTheEnvironmentHandedOver)
{
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a script with an interpreter line", "script", "#!/bin/sh\n" + kRecordingScript},
        {"a file the kernel does not execute", "plain", kRecordingScript},
    };
    for (const auto& c : cases) {
        const std::string path = Place(c.name, c.bytes);
        const int fd = Open(path);
        ASSERT_GE(fd, 0) << c.what;
        EXPECT_EQ(yx::plat::yxfRunLeasedClean(RunOf(fd, path)), yxeLeasedRun::Ended) << c.what;
        EXPECT_EQ(fcntl(fd, F_GETLEASE), F_UNLCK) << c.what;
        close(fd);
        EXPECT_EQ(StateOf(path), std::vector<std::string>({path, "one two"})) << c.what;
    }
}

// After the lease was taken: a writer opens the file, or another file is renamed into the path.
// A native program runs from the leased descriptor, so a rename cannot change what runs; a
// script is read by path, so it runs only while the path names the leased file; and nothing
// runs once a writer has broken the lease.
TEST_F(LeasedRun, WhatIsNotTheLeasedFileNeverRuns)
{
    const std::string swapped = "#!/bin/sh\necho swapped > \"$0.state\"\n";
    const struct {
        const char* what;
        bool native;
        bool rename; // else a writer opens it
        std::vector<std::string> state;
    } cases[] = {
        {"a writer opened the native program", true, false, {}},
        {"a writer opened the script", false, false, {}},
        {"a script was renamed over the script", false, true, {}},
        {"a script was renamed over the native program", true, true, {"argc=1"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "uninst" + std::to_string(++n);
        const std::string path = c.native ? PlaceProbe(name) : Place(name, "#!/bin/sh\n" + kRecordingScript);
        const int fd = Open(path);
        ASSERT_GE(fd, 0) << c.what;
        if (c.rename) {
            const std::string spare = Place(name + ".spare", swapped);
            ASSERT_EQ(rename(spare.c_str(), path.c_str()), 0) << c.what;
        } else {
            // Without blocking the writer is refused while the lease holds; the break has begun.
            errno = 0;
            EXPECT_EQ(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), -1) << c.what;
            EXPECT_EQ(errno, EWOULDBLOCK) << c.what;
        }
        // A child was started; it found nothing it may run.
        EXPECT_EQ(yx::plat::yxfRunLeasedClean(RunOf(fd, path)), yxeLeasedRun::Ended) << c.what;
        close(fd);
        std::vector<std::string> state = StateOf(path);
        if (c.native && c.rename) {
            // The leased probe ran, the file its path no longer names.
            ASSERT_GE(state.size(), 3u) << c.what;
            EXPECT_EQ(state[2], "exe=" + path + " (deleted)") << c.what;
            state.resize(1);
        }
        EXPECT_EQ(state, c.state) << c.what;
    }
}

// The one call picks the clean start where this process is no service of a manager.
TEST_F(LeasedRun, WithoutAServiceManagerTheRunStartsClean)
{
    if (yx::plat::yxfUnderServiceManager()) {
        GTEST_SKIP() << "this test runs as a service of systemd: the run would be a transient unit";
    }
    const std::string probe = PlaceProbe();
    const int fd = Open(probe);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(yx::plat::yxfRunLeased(RunOf(fd, probe)), yxeLeasedRun::Ended);
    EXPECT_EQ(fcntl(fd, F_GETLEASE), F_UNLCK);
    close(fd);
    const std::vector<std::string> state = StateOf(probe);
    ASSERT_GE(state.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(state.begin() + 1, state.begin() + 5),
              std::vector<std::string>(
                  {"argv0=" + probe, "exe=" + probe, "env=" + kEnvironment[0], "env=" + kEnvironment[1]}));
}

TEST_F(LeasedRun, OpeningRefusesWhatOthersCouldChangeOrWhatCannotBeLeased)
{
    const std::string file = Place("file", "#!/bin/sh\n");
    {
        const int fd = Open(file);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fcntl(fd, F_GETLEASE), F_RDLCK);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        close(fd);
    }
    const std::string writable = Place("writable", "#!/bin/sh\n", 0775);
    const std::string folder = m_Dir.PathOf("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string written = Place("written", "#!/bin/sh\n");
    const int writer = open(written.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string foreign = Place("foreign", "#!/bin/sh\n");
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(foreign.c_str(), kForeign, kForeign), 0);
    }

    // What the trusted-owner rule says of a path it refuses.
    const auto ruleSays = [this](const std::string& path) {
        yx::plat::yxsTrustFault fault;
        EXPECT_FALSE(m_Owners.CheckPath(path, &fault)) << path;
        return yx::plat::yxfTrustFaultText(fault);
    };
    const struct {
        const char* what;
        const char* path;
        std::string why;
    } cases[] = {
        {"no path", nullptr, "no path is given"},
        {"a missing file", "/nonexistent/yxtest-leased", ruleSays("/nonexistent/yxtest-leased")},
        {"a group-writable file", writable.c_str(), ruleSays(writable)},
        {"a folder", folder.c_str(),
         "what was opened is not a regular file that only the trusted owners can change"},
        {"a file open for writing", written.c_str(),
         "no read lease can be taken: someone has it open for writing"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(yx::plat::yxfOpenLeased(c.path, m_Owners, &why), -1) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
    if (root) {
        std::string why;
        EXPECT_EQ(yx::plat::yxfOpenLeased(foreign.c_str(), m_Owners, &why), -1);
        EXPECT_EQ(why, ruleSays(foreign));
    }
    close(writer);
}

} // namespace
