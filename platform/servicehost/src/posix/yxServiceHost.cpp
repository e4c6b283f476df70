/*
 * Implements the host side of the public service API as thin checks over the process-wide main
 * loop. Each call first tests that the connection or object is of the right kind and has not
 * ended. It then sets a field or forwards to yxcSvcLoop. yxfSvcMain drives that loop forever, one
 * RunOnce at a time with no timeout.
 */
#include "plat/yxServiceHost.h"

#include "yxSvcLoop.h"

#include <signal.h>

namespace yx {
namespace plat {

namespace {

// Returned by reference for anything that is not a received message, so it must outlive every
// caller; a namespace-scope constant does.
const yxSvcDictionary kEmpty;

} // namespace

yxSvcConnection yxfSvcCreateListener(const std::string& serviceName, const std::string& runDir)
{
    sockaddr_un addr{};
    std::string path;
    yxcSvcLoop& loop = yxcSvcLoop::Main();
    // The address is built first to validate the name and directory before any socket is opened;
    // the socket is then opened from the same two strings.
    if (!loop.Usable() || !yxfSvcSocketAddress(serviceName, runDir, addr, path)) {
        return nullptr;
    }
    const int fd = yxfSvcOpenListenSocket(serviceName, runDir);
    if (fd < 0) {
        return nullptr;
    }
    return loop.AddListener(fd);
}

void yxfSvcSetListenerHandler(const yxSvcConnection& listener, yxSvcListenerHandler handler)
{
    if (listener && listener->listener && !listener->ended) {
        listener->onConnection = std::move(handler);
    }
}

void yxfSvcSetEventHandler(const yxSvcConnection& peer, yxSvcEventHandler handler)
{
    if (peer && !peer->listener && !peer->ended) {
        peer->onEvent = std::move(handler);
    }
}

void yxfSvcResume(const yxSvcConnection& connection)
{
    if (connection) {
        yxcSvcLoop::Main().Resume(connection);
    }
}

#ifdef YX_COVERAGE_BUILD
extern "C" int __llvm_profile_write_file(void);

namespace {

// A service runs until it is stopped, which the profiling runtime of a coverage build does not
// see: its counts are written on SIGTERM, and the signal then ends the process as it would have.
void WriteProfileAndStop(int sig)
{
    // The counts are written first. The default action is then restored and the signal raised
    // again, so the process still ends by SIGTERM.
    __llvm_profile_write_file();
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace
#endif

void yxfSvcMain()
{
#ifdef YX_COVERAGE_BUILD
    signal(SIGTERM, WriteProfileAndStop);
#endif
    for (;;) {
        yxcSvcLoop::Main().RunOnce(-1);
    }
}

yxeSvcType yxfSvcGetType(const yxSvcObject& event)
{
    // A null object reads as an error event whose detail is None.
    return event ? event->type : yxeSvcType::Error;
}

yxeSvcError yxfSvcGetError(const yxSvcObject& event)
{
    return event ? event->error : yxeSvcError::None;
}

const yxSvcDictionary& yxfSvcGetDictionary(const yxSvcObject& event)
{
    return event && event->received ? event->dict : kEmpty;
}

yxSvcConnection yxfSvcGetRemoteConnection(const yxSvcObject& message)
{
    return message && message->received ? message->remote : nullptr;
}

yxSvcObject yxfSvcCreateReply(const yxSvcObject& message)
{
    // Only a received message whose sender set wants-reply yields a reply. The reply copies its
    // id, so the client's WaitForReply can match it.
    if (!message || !message->received || !message->wantsReply) {
        return nullptr;
    }
    auto reply = std::make_shared<yxcSvcObject>();
    reply->isReply = true;
    reply->id = message->id;
    return reply;
}

void yxfSvcSetBool(const yxSvcObject& reply, const std::string& key, bool value)
{
    if (reply && reply->isReply) {
        reply->dict[key] = value;
    }
}

void yxfSvcSendMessage(const yxSvcConnection& connection, const yxSvcObject& reply)
{
    if (connection && reply && reply->isReply) {
        yxcSvcLoop::Main().Send(connection, *reply);
    }
}

void yxfSvcMarkVerified(const yxSvcConnection& peer)
{
    if (peer && !peer->listener && !peer->ended) {
        peer->verified = true;
    }
}

void yxfSvcCancel(const yxSvcConnection& peer)
{
    if (peer && !peer->ended) {
        yxcSvcLoop::Main().Cancel(peer);
    }
}

bool yxfSvcGetPeer(const yxSvcConnection& peer, yxsSVCPEER& out)
{
    if (!peer || peer->listener || peer->ended || peer->peer.pid <= 0) {
        return false;
    }
    out = peer->peer;
    return true;
}

} // namespace plat
} // namespace yx
