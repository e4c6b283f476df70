// Service host: stands in for the platform's XPC connections, the main dispatch queue and
// launchd's on-demand start.
//
// Address. A service named N lives at the Unix-domain socket <run dir>/N, type SOCK_SEQPACKET:
// the kernel keeps both the connection and each message's boundaries, as XPC does.
//
// Listener. yxfSvcCreateListener takes the socket systemd passed by socket activation
// (sd_listen_fds) when there is one, and accepts it only when it is an AF_UNIX SOCK_SEQPACKET
// socket that is listening. Otherwise it creates, binds and listens itself. A file already at
// the path is replaced only when it is a socket nobody is listening on (a stale one); a live
// socket or any other kind of file is left alone and the listener cannot be created. The
// socket file gets mode 0666: the uninstaller runs as the logged-in user and must be able to
// connect; who may be served is decided per message by sender verification, not by file
// permissions (systemd's own default for socket units is the same). The run dir must be
// writable only by the service's user (root for /run), or the path could be swapped.
//
// Main queue. One thread (the caller of yxfSvcMain) runs every handler, one event at a time,
// in arrival order per connection. A handler that blocks holds the whole queue, on purpose:
// requests never overlap.
//
// Events. A peer connection's handler receives message events, and exactly one error event
// when the connection ends: end of file or reset by the peer, a record that does not decode,
// a send that finds the peer gone, or eviction (below). After the error event the handler is
// released, so a handler that captures its own connection (as it should, to reply) does not
// keep it alive. A connection that was never resumed gets no events.
//
// Limits, so that nothing a peer sends can crash, block or grow the host without bound:
// - at most yxSVC_MAX_RECORD bytes a record (see yxSvcWire.h); larger or undecodable records
//   end the connection;
// - at most yxSVC_MAX_CONNECTIONS_PER_UID open connections per peer uid, and at most
//   yxSVC_MAX_CONNECTIONS in all. A newcomer over its uid's share replaces that uid's own
//   idlest connection (the one that has gone longest without a record); at the overall cap
//   the idlest connection of the uid holding the most is ended. A connection whose message is
//   being handled, or that the service marked verified (yxfSvcMarkVerified), is never ended to
//   make room; when nothing else can go, the newcomer is closed at once. So one local user
//   can crowd out only itself, never the client the service has verified;
// - sends never block: a record the kernel cannot take at once waits in a short per-connection
//   queue, and no further record of that peer is read until the queue has drained; a peer
//   that lets yxSVC_MAX_PENDING_SENDS records pile up is ended;
// - SIGPIPE is never raised (MSG_NOSIGNAL). The disposition of SIGPIPE is left untouched on
//   purpose: an ignored signal would be inherited by every program the host starts.
//
// Every descriptor the host opens is close-on-exec, so programs started from a handler
// inherit none of them.
//
// A service, in outline:
//   yxSvcConnection listener = yxfSvcCreateListener(name, runDir);
//   if (!listener) exit(1);
//   yxfSvcSetListenerHandler(listener, [](const yxSvcConnection& peer) {
//       yxfSvcSetEventHandler(peer, [peer](const yxSvcObject& event) {
//           if (yxfSvcGetType(event) == yxeSvcType::Error) return;
//           // ... sender verification (yxSenderVerify.h), the work ...
//           if (yxSvcObject reply = yxfSvcCreateReply(event)) {
//               yxfSvcSetBool(reply, "reply", true);
//               yxfSvcSendMessage(yxfSvcGetRemoteConnection(event), reply);
//           }
//       });
//       yxfSvcResume(peer);
//   });
//   yxfSvcResume(listener);
//   yxfSvcMain();
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace yx {
namespace plat {

inline constexpr std::size_t yxSVC_MAX_CONNECTIONS = 64;
inline constexpr std::size_t yxSVC_MAX_CONNECTIONS_PER_UID = 8;
inline constexpr std::size_t yxSVC_MAX_PENDING_SENDS = 8;

// A message's contents: keys to typed values.
using yxSvcValue = std::variant<bool, std::int64_t, std::string>;
using yxSvcDictionary = std::map<std::string, yxSvcValue>;

struct yxsSvcConnectionState; // a listener or a peer connection
struct yxcSvcObject;          // an event: a received message, a reply being built, or an error

using yxSvcConnection = std::shared_ptr<yxsSvcConnectionState>;
using yxSvcObject = std::shared_ptr<yxcSvcObject>;

enum class yxeSvcType {
    Dictionary, // a message (received, or a reply being built)
    Error,      // the connection has ended
};

// Why a connection ended (the error event's detail).
enum class yxeSvcError {
    None,       // not an error event
    PeerEnded,  // end of file or reset
    BadRecord,  // a record that does not decode, is too large, or is not expected here
    Evicted,    // closed to make room under the connection cap
    SendFailed, // the peer was gone, or let too many replies pile up
    Cancelled   // closed by the service (yxfSvcCancel)
};

// The listener's handler gets each new peer connection, suspended: it sets the peer's event
// handler and resumes it.
using yxSvcListenerHandler = std::function<void(const yxSvcConnection& peer)>;
// A peer connection's handler gets each of its events.
using yxSvcEventHandler = std::function<void(const yxSvcObject& event)>;

// ---- Host side

// The listener for serviceName at <runDir>/<serviceName>, or null when it cannot be created.
// The service name must be one path component. Call once per service, before yxfSvcMain.
yxSvcConnection yxfSvcCreateListener(const std::string& serviceName, const std::string& runDir);
// Sets the handler of a listener (for new connections) ...
void yxfSvcSetListenerHandler(const yxSvcConnection& listener, yxSvcListenerHandler handler);
// ... or of a peer connection (for its events).
void yxfSvcSetEventHandler(const yxSvcConnection& peer, yxSvcEventHandler handler);
// Starts delivering events (new connections, for a listener). Idempotent.
void yxfSvcResume(const yxSvcConnection& connection);
// Runs the main queue on the calling thread. Never returns.
[[noreturn]] void yxfSvcMain();

yxeSvcType yxfSvcGetType(const yxSvcObject& event);
yxeSvcError yxfSvcGetError(const yxSvcObject& event);
// A received message's contents (empty for anything else).
const yxSvcDictionary& yxfSvcGetDictionary(const yxSvcObject& event);
// The connection a received message came on; null for anything else.
yxSvcConnection yxfSvcGetRemoteConnection(const yxSvcObject& message);
// A reply bound to a received message, or null when the message carries no reply context
// (its sender does not wait for one) or the object is not a received message.
yxSvcObject yxfSvcCreateReply(const yxSvcObject& message);
// Sets key to value in a reply being built; does nothing to other objects.
void yxfSvcSetBool(const yxSvcObject& reply, const std::string& key, bool value);
// Sends a reply on a peer connection without waiting for anything. Does nothing when the
// connection has ended or the record would exceed the size limit.
void yxfSvcSendMessage(const yxSvcConnection& connection, const yxSvcObject& reply);

// The service's verdict on a peer, so the host can spend its slots well:
// - MarkVerified: the peer passed sender verification; its connection is never evicted.
// - Cancel: ends the connection, for example after dropping a message whose sender failed
//   verification, so that a rejected peer holds no slot and must connect again to be checked
//   again. Its handler gets its one error event (Cancelled) after the current handler returns;
//   records it already sent are discarded.
void yxfSvcMarkVerified(const yxSvcConnection& peer);
void yxfSvcCancel(const yxSvcConnection& peer);

// The peer as the kernel saw it when it connected (SO_PEERCRED), with a pidfd for that very
// process (SO_PEERPIDFD; where the kernel lacks it, pidfd_open(pid) right at accept, which a
// peer that exits and has its pid reused within that instant could mislead). The pidfd stays
// owned by the connection and is -1 when none could be had.
struct yxsSVCPEER {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    int pidfd = -1;
};
// False for listeners and for connections that have ended.
bool yxfSvcGetPeer(const yxSvcConnection& peer, yxsSVCPEER& out);

// ---- Client side: one blocking connection, no main queue needed.

enum class yxeSvcClientResult {
    Reply,    // the reply arrived
    TimedOut, // nothing within the time limit; the connection stays usable
    Ended,    // the service closed the connection (or it was never open)
    Failed,   // a send or receive error, or a record that does not decode; the connection is closed
};

class yxcSvcClientImpl;

class yxcSvcClient {
public:
    yxcSvcClient();
    ~yxcSvcClient();
    yxcSvcClient(const yxcSvcClient&) = delete;
    yxcSvcClient& operator=(const yxcSvcClient&) = delete;

    // Connects to <runDir>/<serviceName>. Closes any earlier connection first. When connecting
    // itself fails, errno says why.
    bool Connect(const std::string& serviceName, const std::string& runDir);
    // Sends one message. With wantsReply the message carries a reply context and *pId (when
    // given) receives its id for WaitForReply; without it the service cannot reply.
    bool Send(const yxSvcDictionary& message, bool wantsReply, std::uint64_t* pId = nullptr);
    // Time limits below are in milliseconds; a negative one means no limit, as the reply of a
    // long uninstall may take minutes.
    // Waits up to timeoutMs for the reply to message id; replies to other ids are skipped.
    yxeSvcClientResult WaitForReply(std::uint64_t id, int timeoutMs, yxSvcDictionary& reply);
    // Send with a reply context, then WaitForReply.
    yxeSvcClientResult SendAndWait(const yxSvcDictionary& message, int timeoutMs, yxSvcDictionary& reply);
    // Waits up to timeoutMs for the service to close the connection (Ended), skipping replies.
    yxeSvcClientResult WaitForEnd(int timeoutMs);
    void Close();
    bool IsOpen() const;

private:
    std::unique_ptr<yxcSvcClientImpl> m_pImpl;
};

} // namespace plat
} // namespace yx
