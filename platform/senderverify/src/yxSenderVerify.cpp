#include "plat/yxSenderVerify.h"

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
    return yxfCheckProcess(peer.pid, peer.pidfd, requirement) == yxeSignStatus::Ok;
}

} // namespace plat
} // namespace yx
