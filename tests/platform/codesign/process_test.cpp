// Process check on real child processes: a signed copy of a small system binary, an unsigned
// copy, another team's copy, and processes that end before or during the check.
#include "codesign_fixture.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>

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
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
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
        if (m_pid > 0) {
            m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        }
    }
    ~Child()
    {
        Reap();
        if (m_pidfd >= 0) {
            close(m_pidfd);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Reap()
    {
        if (m_pid <= 0) {
            return;
        }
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

// Whether reading a hole of a sparse file in folder puts pages in the page cache, which mincore
// then shows. tmpfs answers such reads from the shared zero page and shows nothing.
bool HoleReadsShowIn(const std::string& folder)
{
    const std::string probe = folder + "/hole-probe";
    const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    unlink(probe.c_str());
    const size_t size = 8u << 20;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    bool shows = false;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        std::vector<uint8_t> chunk(1u << 20);
        std::vector<unsigned char> resident(chunk.size() / page);
        const size_t from = 4u << 20;
        if (map != MAP_FAILED &&
            pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(from)) ==
                static_cast<ssize_t>(chunk.size()) &&
            mincore(static_cast<char*>(map) + from, chunk.size(), resident.data()) == 0) {
            for (unsigned char r : resident) {
                shows = shows || (r & 1) != 0;
            }
        }
        if (map != MAP_FAILED) {
            munmap(map, size);
        }
    }
    close(fd);
    return shows;
}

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
        EXPECT_EQ(yxfCheckProcess(child.Pid(), child.Pidfd(), cstest::VendorRequirement()), c.expected)
            << c.name;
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

// A running executable that carries a genuine block after a gap of 256 MiB is refused on its
// length alone: the gap is never read. Holes that a read touches enter the page cache, so
// mincore shows whether the check read them; reading them here afterwards shows that it would.
// That premise needs a file system that caches read holes: the temporary folder's, else the
// build tree's, else /var/tmp's.
TEST_F(ProcessCheckTest, AnotherLengthIsRefusedWithoutReadingTheBody)
{
    std::unique_ptr<yxtest::TempDir> elsewhere;
    std::string folder = m_dir.Path();
    for (const char* base : {YX_TEST_BINARY_DIR, "/var/tmp"}) {
        if (HoleReadsShowIn(folder)) {
            break;
        }
        elsewhere = std::make_unique<yxtest::TempDir>("yxholes-", base);
        folder = elsewhere->Path();
    }
    if (folder.empty() || !HoleReadsShowIn(folder)) {
        GTEST_SKIP() << "no file system at hand (the temporary folder's, the build tree's, /var/tmp's) "
                        "shows reads of holes in the page cache";
    }
    const std::string genuine = CopyOfSleep("genuine", "vendor");
    const std::vector<uint8_t> bytes = yxtest::ReadBytes(genuine);
    const size_t blockLength = (size_t(bytes[bytes.size() - 32]) << 24) |
                               (size_t(bytes[bytes.size() - 31]) << 16) |
                               (size_t(bytes[bytes.size() - 30]) << 8) | bytes[bytes.size() - 29];
    const size_t original = bytes.size() - 32 - blockLength;
    const size_t gap = 256u << 20;
    const std::string big = folder + "/big";
    {
        std::vector<uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(original));
        yxtest::WriteBytes(big, head);
        ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(original + gap)), 0);
        std::ofstream tail(big, std::ios::binary | std::ios::app);
        tail.write(reinterpret_cast<const char*>(bytes.data() + original),
                   static_cast<std::streamsize>(32 + blockLength));
    }
    ASSERT_EQ(chmod(big.c_str(), 0755), 0);

    const int fd = open(big.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const size_t size = original + gap + blockLength + 32;
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(map, MAP_FAILED);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Pages of the gap well away from both ends, where neither execve nor readahead of the
    // block goes.
    const size_t from = (original / page + 256) * page;
    const size_t span = gap - (1u << 20);
    std::vector<unsigned char> resident(span / page);
    const auto residentPages = [&] {
        if (mincore(static_cast<char*>(map) + from, span, resident.data()) != 0) {
            return size_t(~0);
        }
        size_t n = 0;
        for (unsigned char r : resident) {
            n += r & 1;
        }
        return n;
    };
    ASSERT_EQ(residentPages(), 0u);

    {
        Child child(big);
        ASSERT_TRUE(child.Execed());
        EXPECT_EQ(yxfCheckProcess(child.Pid(), child.Pidfd(), cstest::VendorRequirement()),
                  yxeSignStatus::HashMismatch);
    }
    EXPECT_EQ(residentPages(), 0u);

    std::vector<uint8_t> chunk(1u << 20);
    ASSERT_EQ(pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(from)),
              static_cast<ssize_t>(chunk.size()));
    EXPECT_GT(residentPages(), 0u) << "this file system does not show reads of holes in the page cache";
    munmap(map, size);
    close(fd);
}

// Liveness is read without any privilege over the process: a checker without CAP_KILL still
// sees another user's live process as alive.
TEST_F(ProcessCheckTest, LivenessNeedsNoCapabilityToSignal)
{
    const std::string genuine = CopyOfSleep("genuine", "vendor");
    ASSERT_EQ(chmod(PathOf("").c_str(), 0755), 0);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        close(ready[0]);
        if (setresgid(64010, 64010, 64010) != 0 || setresuid(64010, 64010, 64010) != 0) {
            _exit(126);
        }
        execl(genuine.c_str(), genuine.c_str(), "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 0); // closed on execve
    close(ready[0]);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, other, 0));
    ASSERT_GE(pidfd, 0);

    const pid_t checker = fork();
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        // Drop CAP_KILL from every set of this process, keep the rest (reading another user's
        // /proc/<pid>/exe still needs CAP_SYS_PTRACE).
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0) {
            _exit(125);
        }
        for (__user_cap_data_struct& d : data) {
            d.effective &= ~(1u << CAP_KILL);
            d.permitted &= ~(1u << CAP_KILL);
            d.inheritable &= ~(1u << CAP_KILL);
        }
        if (syscall(SYS_capset, &header, data) != 0 || kill(other, 0) == 0) {
            _exit(124); // CAP_KILL is not gone after all
        }
        _exit(yxfCheckProcess(other, pidfd, cstest::VendorRequirement()) == yxeSignStatus::Ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(checker, &status, 0), checker);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    close(pidfd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
