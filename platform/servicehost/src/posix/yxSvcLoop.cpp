#include "yxSvcLoop.h"

#include "../general/yxSvcAdmission.h"
#include "plat/yxSvcWire.h"

#include <errno.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yx {
namespace plat {

namespace {

constexpr int kMaxEvents = 64;
constexpr int kAcceptsPerRound = 16;
constexpr int kSendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

bool WouldBlock(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

} // namespace

yxsSvcConnectionState::~yxsSvcConnectionState()
{
    CloseDescriptors();
}

void yxsSvcConnectionState::CloseDescriptors()
{
    if (fd >= 0) {
        close(fd);
    }
    if (peer.pidfd >= 0) {
        close(peer.pidfd);
    }
    fd = -1;
    peer.pidfd = -1;
}

yxcSvcLoop& yxcSvcLoop::Main()
{
    static yxcSvcLoop* loop = new yxcSvcLoop;
    return *loop;
}

yxcSvcLoop::yxcSvcLoop() : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_rx(yxSVC_MAX_RECORD + 1) {}

yxSvcConnection yxcSvcLoop::AddListener(int fd)
{
    auto c = std::make_shared<yxsSvcConnectionState>();
    c->key = ++m_nextKey;
    c->listener = true;
    c->fd = fd;
    m_open.emplace(c->key, c);
    return c;
}

bool yxcSvcLoop::Watch(const yxSvcConnection& c, int op)
{
    epoll_event ev{};
    ev.data.u64 = c->key;
    if (c->listener) {
        ev.events = EPOLLIN;
    } else {
        // While replies wait, only writability matters: a half-closed peer would otherwise
        // report its hang-up over and over while the queue cannot move.
        ev.events = c->outq.empty() ? (EPOLLIN | EPOLLRDHUP) : EPOLLOUT;
    }
    return epoll_ctl(m_epoll, op, c->fd, &ev) == 0;
}

void yxcSvcLoop::Resume(const yxSvcConnection& c)
{
    if (c->resumed || c->ended || c->fd < 0) {
        return;
    }
    c->resumed = true;
    if (!Watch(c, EPOLL_CTL_ADD)) {
        RequestEnd(c, yxeSvcError::PeerEnded);
    }
}

void yxcSvcLoop::RequestEnd(const yxSvcConnection& c, yxeSvcError why)
{
    if (c->ended || c->pendingEnd != yxeSvcError::None) {
        return;
    }
    c->pendingEnd = why;
    m_ending.push_back(c);
}

// Ends connections outside of any handler of theirs: each gets its one error event, then its
// handler is released, which frees a connection its handler kept a reference to.
void yxcSvcLoop::FinishEnded()
{
    while (!m_ending.empty()) {
        const yxSvcConnection c = m_ending.front();
        m_ending.pop_front();
        if (c->ended) {
            continue;
        }
        c->ended = true;
        if (c->resumed) {
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, c->fd, nullptr); // closing would drop it anyway
        }
        c->CloseDescriptors();
        c->outq.clear();
        if (m_open.erase(c->key) != 0 && !c->listener) {
            --m_peers;
        }
        yxSvcEventHandler handler = std::move(c->onEvent);
        c->onEvent = nullptr;
        c->onConnection = nullptr;
        if (c->resumed && handler) {
            auto event = std::make_shared<yxcSvcObject>();
            event->type = yxeSvcType::Error;
            event->error = c->pendingEnd;
            handler(event);
        }
    }
}

bool yxcSvcLoop::Admit(uid_t uid)
{
    std::vector<yxsSvcSlot> slots;
    slots.reserve(m_peers);
    for (const auto& [key, c] : m_open) {
        if (c->listener || c->pendingEnd != yxeSvcError::None || c->ended) {
            continue;
        }
        // Replies on their way count as a message still being handled.
        slots.push_back({key, c->peer.uid, c->lastActivity, c->busy || c->verified || !c->outq.empty()});
    }
    const yxsSvcAdmission admission =
        yxfSvcAdmit(slots, uid, yxSVC_MAX_CONNECTIONS_PER_UID, yxSVC_MAX_CONNECTIONS);
    if (admission.evict != 0) {
        const auto victim = m_open.find(admission.evict);
        if (victim != m_open.end()) {
            RequestEnd(victim->second, yxeSvcError::Evicted);
            FinishEnded();
        }
    }
    return admission.admit;
}

void yxcSvcLoop::Cancel(const yxSvcConnection& c)
{
    if (!c->listener) {
        RequestEnd(c, yxeSvcError::Cancelled);
    }
}

void yxcSvcLoop::AcceptFrom(const yxSvcConnection& listener)
{
    for (int i = 0; i < kAcceptsPerRound && !listener->ended; ++i) {
        const int fd = accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == ECONNABORTED || errno == EINTR) {
                continue;
            }
            return; // drained, or out of descriptors: the backlog keeps the rest for later
        }
        auto c = std::make_shared<yxsSvcConnectionState>();
        c->key = ++m_nextKey;
        c->fd = fd;
        c->lastActivity = ++m_clock;
        // A peer without credentials counts as one uid of its own, the last one there is.
        c->peer.uid = static_cast<uid_t>(-1);
        yxfSvcCapturePeer(fd, c->peer);
        if (!Admit(c->peer.uid)) {
            continue; // turned away: closing c closes the socket, the peer sees the end
        }
        m_open.emplace(c->key, c);
        ++m_peers;
        const yxSvcListenerHandler handler = listener->onConnection;
        if (handler) {
            handler(c);
        }
    }
}

void yxcSvcLoop::ReadOne(const yxSvcConnection& c, std::uint32_t events)
{
    iovec iov{m_rx.data(), m_rx.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1; // no control buffer: descriptors a peer tries to pass are discarded
    const ssize_t n = recvmsg(c->fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) {
        if (!WouldBlock(errno)) {
            RequestEnd(c, yxeSvcError::PeerEnded);
        }
        return;
    }
    if (n == 0) {
        // End of file, or an empty record, which is no record either.
        RequestEnd(c, (events & (EPOLLHUP | EPOLLRDHUP)) ? yxeSvcError::PeerEnded : yxeSvcError::BadRecord);
        return;
    }
    yxsSVCRECORD rec;
    if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        !yxfSvcDecodeRecord(m_rx.data(), static_cast<std::size_t>(n), rec) ||
        (rec.flags & yxSVC_FLAG_IS_REPLY) != 0) { // we never ask the peer anything
        RequestEnd(c, yxeSvcError::BadRecord);
        return;
    }
    c->lastActivity = ++m_clock;
    auto event = std::make_shared<yxcSvcObject>();
    event->dict = std::move(rec.body);
    event->remote = c;
    event->received = true;
    event->wantsReply = (rec.flags & yxSVC_FLAG_WANTS_REPLY) != 0;
    event->id = rec.id;
    const yxSvcEventHandler handler = c->onEvent; // the handler may replace itself
    if (handler) {
        c->busy = true;
        handler(event);
        c->busy = false;
    }
}

void yxcSvcLoop::Flush(const yxSvcConnection& c)
{
    while (!c->outq.empty()) {
        const std::vector<std::uint8_t>& rec = c->outq.front();
        if (send(c->fd, rec.data(), rec.size(), kSendFlags) < 0) {
            if (!WouldBlock(errno)) {
                RequestEnd(c, yxeSvcError::SendFailed);
            }
            return;
        }
        c->outq.pop_front();
    }
    if (!Watch(c, EPOLL_CTL_MOD)) { // back to reading
        RequestEnd(c, yxeSvcError::PeerEnded);
    }
}

void yxcSvcLoop::ServePeer(const yxSvcConnection& c, std::uint32_t events)
{
    if (!c->outq.empty()) {
        Flush(c); // also how a vanished peer is noticed while replies wait
        return;
    }
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0) {
        ReadOne(c, events);
    }
}

void yxcSvcLoop::Send(const yxSvcConnection& c, const yxcSvcObject& reply)
{
    if (c->listener || c->ended || c->pendingEnd != yxeSvcError::None || c->fd < 0 || !reply.isReply) {
        return;
    }
    yxsSVCRECORD rec;
    rec.flags = yxSVC_FLAG_IS_REPLY;
    rec.id = reply.id;
    rec.body = reply.dict;
    std::vector<std::uint8_t> bytes;
    if (!yxfSvcEncodeRecord(rec, bytes)) {
        return;
    }
    if (c->outq.empty()) {
        if (send(c->fd, bytes.data(), bytes.size(), kSendFlags) >= 0) {
            return; // a record goes whole or not at all
        }
        if (!WouldBlock(errno)) {
            RequestEnd(c, yxeSvcError::SendFailed);
            return;
        }
    }
    if (c->outq.size() >= yxSVC_MAX_PENDING_SENDS) {
        RequestEnd(c, yxeSvcError::SendFailed);
        return;
    }
    c->outq.push_back(std::move(bytes));
    // Stop reading this peer until its replies are out; a peer that does not read stalls
    // only itself.
    if (c->resumed && !Watch(c, EPOLL_CTL_MOD)) {
        RequestEnd(c, yxeSvcError::SendFailed);
    }
}

void yxcSvcLoop::RunOnce(int timeoutMs)
{
    FinishEnded();
    epoll_event events[kMaxEvents];
    const int n = epoll_wait(m_epoll, events, kMaxEvents, timeoutMs);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t key = events[i].data.u64; // a copy: epoll_event is packed
        const std::uint32_t what = events[i].events;
        const auto it = m_open.find(key);
        if (it == m_open.end()) {
            continue; // ended by an earlier event of this round
        }
        const yxSvcConnection c = it->second;
        if (c->pendingEnd == yxeSvcError::None) {
            if (c->listener) {
                AcceptFrom(c);
            } else {
                ServePeer(c, what);
            }
        }
        FinishEnded();
    }
}

} // namespace plat
} // namespace yx
