// "$loghome$" against logind's session records. sd-login reads them from /run/systemd, so each
// case runs in a child with a mount namespace of its own and a tmpfs there holding the records
// the case writes: seat0's active session and that session's class.
#include "yxCore/yxcPathUtil.h"

#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using yx::cmn::yxcPathUtil;

namespace {

constexpr int kNoNamespace = 77; // the child could not make its own /run/systemd
constexpr uid_t kConsoleUid = 65534;

// Writes seat0's record and, when sessionClass is given, its active session's record ("" for a
// record without a class line).
bool WriteSessionRecords(const char* sessionClass)
{
    if (::mkdir("/run/systemd/seats", 0755) != 0 || ::mkdir("/run/systemd/sessions", 0755) != 0) {
        return false;
    }
    const std::string uid = std::to_string(kConsoleUid);
    if (!yxtest::WriteText("/run/systemd/seats/seat0", "IS_SEAT0=1\nACTIVE=c7\nACTIVE_UID=" + uid + "\n")) {
        return false;
    }
    if (sessionClass == nullptr) {
        return true;
    }
    std::string record = "UID=" + uid + "\nACTIVE=1\nSTATE=active\nREMOTE=0\nTYPE=tty\nSEAT=seat0\n";
    if (*sessionClass != '\0') {
        record += std::string("CLASS=") + sessionClass + "\n";
    }
    return yxtest::WriteText("/run/systemd/sessions/c7", record);
}

// What GetMaskPath("$loghome$") answers with the records of one case; status is the child's.
std::string AskWithRecords(const char* sessionClass, int& status, bool withSeat = true)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        status = -1;
        return std::string();
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        const char* where = ::access("/run/systemd", F_OK) == 0 ? "/run/systemd" : "/run";
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", where, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
            ::_exit(kNoNamespace);
        }
        if (where[4] == '\0' && ::mkdir("/run/systemd", 0755) != 0) {
            ::_exit(1);
        }
        if (withSeat && !WriteSessionRecords(sessionClass)) {
            ::_exit(1);
        }
        const std::string home = yxcPathUtil::GetMaskPath(yx::cmn::yxPATH_LOGHOME);
        const bool written = ::write(out[1], home.data(), home.size()) == static_cast<ssize_t>(home.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string answer;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof(buffer))) > 0) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int raw = 0;
    status = pid > 0 && ::waitpid(pid, &raw, 0) == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return answer;
}

std::string HomeOf(uid_t uid)
{
    const struct passwd* record = ::getpwuid(uid);
    return record == nullptr || record->pw_dir == nullptr ? std::string() : std::string(record->pw_dir);
}

} // namespace

TEST(MaskPathSession, EveryClassOfAUsersOwnSessionCounts)
{
    const std::string home = HomeOf(kConsoleUid);
    ASSERT_FALSE(home.empty()) << "no user " << kConsoleUid << " in the user database";
    struct {
        const char* sessionClass; // nullptr: no session record at all; "": one without a class
        bool counts;
    } const cases[] = {
        {"user", true},     {"user-early", true},       {"user-light", true},  {"user-early-light", true},
        {"greeter", false}, {"lock-screen", false},     {"background", false}, {"background-light", false},
        {"manager", false}, {"user-incomplete", false}, {"User", false},       {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessionClass == nullptr ? "(no session record)" : c.sessionClass);
        int status = -1;
        const std::string answer = AskWithRecords(c.sessionClass, status);
        if (status == kNoNamespace) {
            GTEST_SKIP() << "no mount namespace with a tmpfs on /run/systemd here (needs root)";
        }
        ASSERT_EQ(status, 0);
        EXPECT_EQ(answer, c.counts ? home : std::string());
    }
}

TEST(MaskPathSession, NoActiveSessionOnSeat0IsNobody)
{
    int status = -1;
    const std::string answer = AskWithRecords(nullptr, status, false);
    if (status == kNoNamespace) {
        GTEST_SKIP() << "no mount namespace with a tmpfs on /run/systemd here (needs root)";
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(answer, "");
}
