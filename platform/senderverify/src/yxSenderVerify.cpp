#include "plat/yxSenderVerify.h"

#include "plat/yxBoundedCheck.h"
#include "plat/yxcCodeSign.h"

namespace yx {
namespace plat {

bool yxfVerifySender(const yxSvcObject& message, const std::string& requirement)
{
    yxsSVCPEER peer;
    if (yxfSvcGetType(message) != yxeSvcType::Dictionary ||
        !yxfSvcGetPeer(yxfSvcGetRemoteConnection(message), peer)) {
        return false;
    }
    return yxfRunBounded(peer.uid, yxSENDER_CHECK_DEADLINE_MS, {peer.pidfd}, [&peer, &requirement] {
               return yxfCheckProcess(peer.pid, peer.pidfd, requirement) == yxeSignStatus::Ok;
           }) == yxeBoundedResult::Passed;
}

} // namespace plat
} // namespace yx
