// The privileged uninstall helper: serves the product's signed uninstaller, one request at a
// time, on the service host. It reads no command line, environment or configuration and
// writes nothing anywhere: its only signals are the reply, its exit status and the
// uninstaller it starts.
#include "kelAuthorizedClient.h"
#include "kelDefine.h"
#include "kelEmbeddedInfo.h"
#include "kelUninstRequest.h"
#include "plat/yxSenderVerify.h"
#include "plat/yxServiceHost.h"

#include <cstdlib>

using namespace yx::plat;

namespace {

constexpr char kRunDir[] = KEL_SETTING_RUN_DIR;

// Read once at start from the helper's own Info list. When it cannot be read it stays empty,
// which no sender satisfies.
yx::cmn::yxString g_authorizedClient;

// The sender check on the peer the kernel recorded, and the host told its verdict: a rejected
// sender holds no slot (it has to connect again to be checked again); a verified one is never
// crowded out by other connections.
bool AdmitSender(const yxSvcConnection& remote, yxsSVCPEER& peer)
{
    const bool verified = yxfSvcGetPeer(remote, peer) && yxfVerifyPeer(peer, g_authorizedClient);
    if (verified) {
        yxfSvcMarkVerified(remote);
    } else {
        yxfSvcCancel(remote);
    }
    return verified;
}

void HandleMessage(const yxSvcObject& event)
{
    if (yxfSvcGetType(event) == yxeSvcType::Error) {
        return;
    }
    // Who asked is what the kernel said of the peer that is verified; nothing of the message.
    const yxSvcConnection remote = yxfSvcGetRemoteConnection(event);
    yxsSVCPEER peer;
    if (!AdmitSender(remote, peer)) {
        return;
    }

    const kelsUNINSTPATHS paths = {KEL_SETTING_PRODUCT_DIR, kel::cmn::kelZQ_CRYPTO_LIB_PATH,
                                   kel::cmn::kelUNINST_PATH, kel::cmn::kelUNINST};
    const keleUninstResult result = kelfRunUninstRequest(paths, peer.uid, [&event, &remote] {
        // A message without a reply context gets no reply object, and then nothing is sent.
        const yxSvcObject reply = yxfSvcCreateReply(event);
        if (reply) {
            yxfSvcSetBool(reply, "reply", true);
            yxfSvcSendMessage(remote, reply);
        }
    });
    if (result != keleUninstResult::Replied) {
        std::exit(0);
    }
}

} // namespace

static void __XPC_Connection_Handler(const yxSvcConnection& connection)
{
    // The handler holds a reference to its connection for as long as it lives; the host drops
    // the handler after the connection's end. Replies go out on the message's own connection.
    yxfSvcSetEventHandler(connection, [connection](const yxSvcObject& event) {
        (void)connection;
        HandleMessage(event);
    });
    yxfSvcResume(connection);
}

int main()
{
    const yx::cmn::yxString info = kelfGetEmbeddedInfoPlist();
    kelfGetAuthorizedClient(info.data(), info.size(), g_authorizedClient);

    const yxSvcConnection listener = yxfSvcCreateListener(kel::cmn::kelUNINST_HELPER, kRunDir);
    if (!listener) {
        std::exit(1);
    }
    yxfSvcSetListenerHandler(listener, __XPC_Connection_Handler);
    yxfSvcResume(listener);
    yxfSvcMain();
}
