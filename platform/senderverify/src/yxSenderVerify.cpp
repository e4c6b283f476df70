#include "plat/yxSenderVerify.h"

#include "plat/yxBoundedCheck.h"
#include "plat/yxcCodeSign.h"

#include <cstring>

namespace yx {
namespace plat {

namespace {

// In the checker: the peer's pid, then the requirement; its pidfd beside.
bool CheckPeer(const std::string& request, const std::vector<int>& fds)
{
    pid_t pid = 0;
    if (request.size() < sizeof pid || fds.size() != 1) {
        return false;
    }
    std::memcpy(&pid, request.data(), sizeof pid);
    return yxfCheckProcess(pid, fds[0], request.substr(sizeof pid)) == yxeSignStatus::Ok;
}

// One checker for the process, reused from message to message.
yxcBoundedChecker& Checker()
{
    static yxcBoundedChecker checker(CheckPeer);
    return checker;
}

} // namespace

bool yxfVerifySender(const yxSvcObject& message, const std::string& requirement)
{
    yxsSVCPEER peer;
    if (yxfSvcGetType(message) != yxeSvcType::Dictionary ||
        !yxfSvcGetPeer(yxfSvcGetRemoteConnection(message), peer)) {
        return false;
    }
    return yxfVerifyPeer(peer, requirement);
}

bool yxfVerifyPeer(const yxsSVCPEER& peer, const std::string& requirement)
{
    std::string request(reinterpret_cast<const char*>(&peer.pid), sizeof peer.pid);
    request += requirement;
    return Checker().Run(peer.uid, yxSENDER_CHECK_DEADLINE_MS, request, {peer.pidfd}) ==
           yxeBoundedResult::Passed;
}

} // namespace plat
} // namespace yx
