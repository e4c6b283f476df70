// Process check on real child processes: a signed copy of a small system binary, an unsigned
// copy, another team's copy, and processes that end before or during the check.
#include "codesign_fixture.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>

using namespace yx::plat;

namespace {

const char* const kSleep = "/bin/sleep";

class Child {
public:
    // Starts path with one argument and returns once execve has happened (the close-on-exec
    // end of a pipe closes), so /proc/<pid>/exe already names the new image.
    explicit Child(const std::string& path)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
            const char failed = 1;
            (void)!write(fds[1], &failed, 1);
            _exit(127);
        }
        close(fds[1]);
        char byte = 0;
        ssize_t n;
        do {
            n = read(fds[0], &byte, 1);
        } while (n < 0 && errno == EINTR);
        close(fds[0]);
        m_execed = m_pid > 0 && n == 0;
        if (m_pid > 0)
            m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    }
    ~Child()
    {
        Reap();
        if (m_pidfd >= 0)
            close(m_pidfd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Reap()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_reaped = m_pid;
        m_pid = -1;
    }
    // Killed but not yet waited for: a zombie.
    void KillOnly()
    {
        kill(m_pid, SIGKILL);
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    }
    bool Execed() const { return m_execed && m_pidfd >= 0; }
    pid_t Pid() const { return m_pid > 0 ? m_pid : m_reaped; }
    int Pidfd() const { return m_pidfd; }

private:
    pid_t m_pid = -1;
    pid_t m_reaped = -1;
    int m_pidfd = -1;
    bool m_execed = false;
};

class ProcessCheckTest : public cstest::SigningTest {
protected:
    std::string CopyOfSleep(const std::string& name, const char* identity)
    {
        const std::string path = PathOf(name);
        yxtest::WriteBytes(path, yxtest::ReadBytes(kSleep));
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        if (identity) {
            EXPECT_EQ(cstest::Sign(path, identity), yxeSignerStatus::Ok);
        }
        return path;
    }
};

} // namespace

TEST_F(ProcessCheckTest, RunningProcessesAreJudgedByTheirExecutable)
{
    struct Case {
        const char* name;
        const char* identity; // nullptr: unsigned
        yxeSignStatus expected;
    } cases[] = {
        {"signed by the vendor", "vendor", yxeSignStatus::Ok},
        {"unsigned", nullptr, yxeSignStatus::NoSignature},
        {"another team", "otherteam", yxeSignStatus::RequirementFailed},
        {"untrusted root", "rogue", yxeSignStatus::UntrustedChain},
    };
    for (const Case& c : cases) {
        Child child(CopyOfSleep(c.name, c.identity));
        ASSERT_TRUE(child.Execed()) << c.name;
        EXPECT_EQ(yxfCheckProcess(child.Pid(), child.Pidfd(), cstest::VendorRequirement()), c.expected) << c.name;
        // Without the caller's pidfd the check pins the process itself.
        EXPECT_EQ(yxfCheckProcess(child.Pid(), -1, cstest::VendorRequirement()), c.expected) << c.name;
    }
}

TEST_F(ProcessCheckTest, AProcessThatIsGoneOrMisnamedFails)
{
    const std::string signedPath = CopyOfSleep("signed", "vendor");
    const std::string req = cstest::VendorRequirement();

    Child reaped(signedPath);
    ASSERT_TRUE(reaped.Execed());
    reaped.Reap();
    EXPECT_EQ(yxfCheckProcess(reaped.Pid(), reaped.Pidfd(), req), yxeSignStatus::ProcessGone);
    EXPECT_EQ(yxfCheckProcess(reaped.Pid(), -1, req), yxeSignStatus::ProcessGone);

    Child zombie(signedPath);
    ASSERT_TRUE(zombie.Execed());
    zombie.KillOnly();
    EXPECT_NE(yxfCheckProcess(zombie.Pid(), zombie.Pidfd(), req), yxeSignStatus::Ok);

    // A pidfd that pins another process than the pid named.
    Child a(signedPath);
    Child b(signedPath);
    ASSERT_TRUE(a.Execed() && b.Execed());
    EXPECT_EQ(yxfCheckProcess(a.Pid(), b.Pidfd(), req), yxeSignStatus::ProcessGone);
    EXPECT_EQ(yxfCheckProcess(a.Pid(), a.Pidfd(), req), yxeSignStatus::Ok);

    EXPECT_EQ(yxfCheckProcess(0, -1, req), yxeSignStatus::ProcessGone);
    EXPECT_EQ(yxfCheckProcess(-5, -1, req), yxeSignStatus::ProcessGone);
    EXPECT_EQ(yxfCheckProcess(a.Pid(), a.Pidfd(), "anchor apple"), yxeSignStatus::BadRequirement);
}
