// The host's objects behind the opaque handles of yxServiceHost.h. One thread only.
#pragma once

#include "plat/yxServiceHost.h"

#include <sys/un.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace yx {
namespace plat {

struct yxcSvcObject {
    yxeSvcType type = yxeSvcType::Dictionary;
    yxeSvcError error = yxeSvcError::None;
    yxSvcDictionary dict;
    yxSvcConnection remote; // set on received messages only
    bool received = false;
    bool wantsReply = false;
    bool isReply = false; // a reply being built; id is the message it answers
    std::uint64_t id = 0;
};

struct yxsSvcConnectionState {
    yxsSvcConnectionState() = default;
    ~yxsSvcConnectionState();
    yxsSvcConnectionState(const yxsSvcConnectionState&) = delete;
    yxsSvcConnectionState& operator=(const yxsSvcConnectionState&) = delete;

    // Closes the socket and the pidfd; safe to repeat.
    void CloseDescriptors();

    std::uint64_t key = 0; // the loop's name for it; descriptors get reused, keys do not
    bool listener = false;
    int fd = -1;
    yxsSVCPEER peer;
    yxSvcListenerHandler onConnection;
    yxSvcEventHandler onEvent;
    bool resumed = false;
    bool ended = false;
    yxeSvcError pendingEnd = yxeSvcError::None;
    std::deque<std::vector<std::uint8_t>> outq;
    std::uint64_t lastActivity = 0;
    bool busy = false;     // one of its messages is being handled
    bool verified = false; // the service vouched for its peer
};

// <runDir>/<serviceName> as a socket address; false when the name is not one path component
// or the path does not fit.
bool yxfSvcSocketAddress(const std::string& serviceName, const std::string& runDir, sockaddr_un& addr,
                         std::string& path);
// A listening, non-blocking, close-on-exec socket for the service, activated or bound; -1 when
// none can be had.
int yxfSvcOpenListenSocket(const std::string& serviceName, const std::string& runDir);
// Records the peer of an accepted socket.
void yxfSvcCapturePeer(int fd, yxsSVCPEER& peer);

} // namespace plat
} // namespace yx
