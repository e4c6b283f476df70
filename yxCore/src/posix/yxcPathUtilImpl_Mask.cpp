#include "general/yxcPathUtilImpl.h"

#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxcStringUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>
#include <vector>

namespace yx {
namespace cmn {

namespace {

// Largest user-database record we are willing to buffer.
constexpr size_t kMaxRecordBuffer = 1u << 20;

// The session classes of a user at the console. logind gives root's console session the class
// "user-early" (systemd 256 on), and a session without a service manager of its own "user-light"
// or "user-early-light" (258 on). Not a user at the console: the display manager's greeter, whose
// account is nobody's console user, the lock screen, background and manager sessions, and
// "user-incomplete", a login still being set up that becomes "user" once it is.
constexpr const char* kConsoleUserClasses[] = {"user", "user-early", "user-light", "user-early-light"};

bool IsConsoleUserClass(const char* sessionClass)
{
    for (const char* known : kConsoleUserClasses) {
        if (std::strcmp(sessionClass, known) == 0) {
            return true;
        }
    }
    return false;
}

// The user of the active session on seat0, the seat of the local console, when that session
// is a user's own.
bool GetConsoleUser(uid_t& uid)
{
    char* session = nullptr;
    if (sd_seat_get_active("seat0", &session, &uid) < 0 || session == nullptr) {
        free(session);
        return false;
    }
    char* sessionClass = nullptr;
    const bool user = sd_session_get_class(session, &sessionClass) >= 0 && sessionClass != nullptr &&
                      IsConsoleUserClass(sessionClass);
    free(sessionClass);
    free(session);
    return user;
}

// The home folder the user database records for the user; empty when there is none.
yxString GetHomeFolder(uid_t uid)
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = suggested > 0 ? static_cast<size_t>(suggested) : 1024;
    while (size <= kMaxRecordBuffer) {
        std::vector<char> buffer(size, '\0');
        struct passwd record {};
        struct passwd* found = nullptr;
        const int rc = getpwuid_r(uid, &record, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE) {
            size *= 2;
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr) {
            return yxString();
        }
        return yxString(found->pw_dir);
    }
    return yxString();
}

} // namespace

yxString yxcPathUtilImpl::GetMaskPath(const yxString& token)
{
    if (yxcStringUtil::CompareNoCase(token, yxPATH_LOGHOME, std::locale::classic()) != 0) {
        return yxString();
    }
    uid_t uid = 0;
    if (!GetConsoleUser(uid)) {
        return yxString();
    }
    return GetHomeFolder(uid);
}

} // namespace cmn
} // namespace yx
