// Trusted owners: whether a path can be changed by anyone but a trusted user.
//
// A root service may rely on a file only when no other user can change it or what leads to
// it. A path passes when every folder from "/" down, and the final file or folder, is owned
// by a trusted owner and is not writable by group or others. One exception: a sticky folder
// (like /tmp) that others may write passes when the next component, which only its owner can
// then rename or remove, has a trusted owner; as the last component it does not pass, since
// anyone could add a name to it. A symbolic link needs a trusted owner too (inside a sticky
// folder that is what keeps it in place) and is only as trustworthy as the folder that holds
// it and the target it names, which is checked by the same rules, at most 40 links deep. ".." steps back to the
// folder the walk came from, as the kernel resolves it.
//
// Root is always trusted; one more owner may be added (a sandbox build trusts the user that
// built it). Access control lists are not read: a folder whose group or other bits deny
// writing but whose list grants it is not caught. Only trusted users can change what passed,
// so once a path passes, reading it again by name reaches the same thing.
#pragma once

#include <sys/types.h>

#include <string>

namespace yx {
namespace plat {

// The first component of a path that breaks the rule, and how, for people who ask why a path
// is not trusted.
struct yxsTrustFault {
    std::string path;    // the component as walked (links followed); "" when the path is unusable
    bool looked = false; // owner and mode were read
    uid_t owner = 0;
    mode_t mode = 0;
    std::string rule; // the rule it breaks, as a sentence without the path
};

// "<path> (owner uid N, mode 0775): <rule>", or the rule alone when there is no path.
std::string yxfTrustFaultText(const yxsTrustFault& fault);

class yxcTrustedOwners {
public:
    // Root alone.
    yxcTrustedOwners();
    // Root and extra; extra may be root or (uid_t)-1, which add no one.
    explicit yxcTrustedOwners(uid_t extra);

    bool IsTrustedOwner(uid_t uid) const;
    // True when path exists and passes (relative paths are taken from the working folder,
    // whose own path must pass too).
    bool IsTrustedPath(const std::string& path) const;
    // The same check; when it fails, fault (may be null) gets the first component that breaks
    // it, and is left alone when the path passes.
    bool CheckPath(const std::string& path, yxsTrustFault* fault = nullptr) const;

private:
    uid_t m_extra;
};

} // namespace plat
} // namespace yx
