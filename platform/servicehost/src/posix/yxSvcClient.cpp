/*
 * Implements the blocking client: one SOCK_SEQPACKET socket per yxcSvcClient, where each send and
 * each receive is one whole record. Send numbers messages from a per-client counter. Wait polls
 * the socket and reads records until it gets the reply with the wanted id, the end of the
 * connection or the time limit. Any end or failure inside Wait closes the socket, after which
 * calls report Ended; a timeout leaves the socket open.
 */
#include "plat/yxServiceHost.h"

#include "plat/yxSvcWire.h"
#include "yxSvcInternal.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <memory>

namespace yx {
namespace plat {

namespace {

std::int64_t NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic time, so a change of the wall clock neither stretches nor cuts a wait.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

class yxcSvcClientImpl {
public:
    ~yxcSvcClientImpl() { Close(); }

    bool Connect(const std::string& serviceName, const std::string& runDir)
    {
        Close();
        sockaddr_un addr{};
        std::string path;
        if (!yxfSvcSocketAddress(serviceName, runDir, addr, path)) {
            return false;
        }
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
            const int why = errno; // for the caller's message
            // close may itself change errno, so the saved value is put back after it.
            close(fd);
            errno = why;
            return false;
        }
        m_fd = fd;
        return true;
    }

    bool Send(const yxSvcDictionary& message, bool wantsReply, std::uint64_t* pId)
    {
        if (m_fd < 0) {
            return false;
        }
        yxsSVCRECORD rec;
        rec.flags = wantsReply ? yxSVC_FLAG_WANTS_REPLY : 0;
        // The counter advances only after a successful send, so a failed send leaves the same id
        // for the next attempt; the first id is 1.
        rec.id = m_nextId + 1;
        rec.body = message;
        std::vector<std::uint8_t> bytes;
        if (!yxfSvcEncodeRecord(rec, bytes)) {
            return false;
        }
        ssize_t n;
        do {
            n = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            if (errno == EPIPE || errno == ECONNRESET) {
                Close(); // the service has gone: report the end, not a failure to send
            }
            return false;
        }
        ++m_nextId;
        if (pId != nullptr) {
            *pId = rec.id;
        }
        return true;
    }

    // Reads records until the reply to id (wantId) or the end; with wantId false, only the end.
    yxeSvcClientResult Wait(bool wantId, std::uint64_t id, int timeoutMs, yxSvcDictionary* reply)
    {
        if (m_fd < 0) {
            return yxeSvcClientResult::Ended;
        }
        // A negative limit waits as long as it takes: an uninstall may run for minutes.
        const bool forever = timeoutMs < 0;
        // With no limit the deadline goes unused. With timeoutMs 0, a single zero-wait poll checks
        // only what is already queued.
        const std::int64_t deadline = NowMs() + (forever ? 0 : timeoutMs);
        for (;;) {
            const std::int64_t left = deadline - NowMs();
            pollfd p{m_fd, POLLIN, 0};
            // left is recomputed on each pass, so skipped records and EINTR do not extend the
            // wait: with 500 ms and a reply to another id after 200 ms, the next poll waits 300.
            const int ready = poll(&p, 1, forever ? -1 : left > 0 ? static_cast<int>(left) : 0);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return Fail(yxeSvcClientResult::Failed);
            }
            if (ready == 0) {
                return yxeSvcClientResult::TimedOut;
            }
            yxsSVCRECORD rec;
            switch (ReadRecord(rec)) {
            case Read::Nothing:
                // A nonblocking read that found nothing after poll just goes back to poll.
                continue;
            case Read::Ended:
                return Fail(yxeSvcClientResult::Ended);
            case Read::Failed:
                return Fail(yxeSvcClientResult::Failed);
            case Read::Record:
                break;
            }
            // Replies to other ids are dropped. In WaitForEnd every record is dropped until the
            // end arrives.
            if (wantId && rec.id == id) {
                *reply = std::move(rec.body);
                return yxeSvcClientResult::Reply;
            }
        }
    }

    void Close()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
        m_fd = -1;
    }

    bool IsOpen() const { return m_fd >= 0; }

private:
    yxeSvcClientResult Fail(yxeSvcClientResult r)
    {
        Close();
        return r;
    }

    enum class Read { Record, Nothing, Ended, Failed };

    Read ReadRecord(yxsSVCRECORD& rec)
    {
        // The buffer is one byte over the limit, so a record of exactly that size is read whole
        // and refused by the decoder, while anything longer is cut and flagged MSG_TRUNC.
        m_rx.resize(yxSVC_MAX_RECORD + 1);
        iovec iov{m_rx.data(), m_rx.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // MSG_DONTWAIT keeps this read from blocking past the deadline.
        const ssize_t n = recvmsg(m_fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return Read::Nothing;
        }
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            return Read::Ended;
        }
        if (n < 0 || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
            !yxfSvcDecodeRecord(m_rx.data(), static_cast<std::size_t>(n), rec) ||
            (rec.flags & yxSVC_FLAG_IS_REPLY) == 0) {
            return Read::Failed;
        }
        return Read::Record;
    }

    int m_fd = -1;
    std::uint64_t m_nextId = 0;
    std::vector<std::uint8_t> m_rx;
};

yxcSvcClient::yxcSvcClient() : m_pImpl(std::make_unique<yxcSvcClientImpl>()) {}

yxcSvcClient::~yxcSvcClient() = default;

bool yxcSvcClient::Connect(const std::string& serviceName, const std::string& runDir)
{
    return m_pImpl->Connect(serviceName, runDir);
}

bool yxcSvcClient::Send(const yxSvcDictionary& message, bool wantsReply, std::uint64_t* pId)
{
    return m_pImpl->Send(message, wantsReply, pId);
}

yxeSvcClientResult yxcSvcClient::WaitForReply(std::uint64_t id, int timeoutMs, yxSvcDictionary& reply)
{
    return m_pImpl->Wait(true, id, timeoutMs, &reply);
}

yxeSvcClientResult yxcSvcClient::SendAndWait(const yxSvcDictionary& message, int timeoutMs,
                                             yxSvcDictionary& reply)
{
    std::uint64_t id = 0;
    if (!m_pImpl->Send(message, true, &id)) {
        // A send that closed the connection because the service was gone reports Ended; one that
        // left it open, such as an encode failure, reports Failed.
        return m_pImpl->IsOpen() ? yxeSvcClientResult::Failed : yxeSvcClientResult::Ended;
    }
    return m_pImpl->Wait(true, id, timeoutMs, &reply);
}

yxeSvcClientResult yxcSvcClient::WaitForEnd(int timeoutMs)
{
    return m_pImpl->Wait(false, 0, timeoutMs, nullptr);
}

void yxcSvcClient::Close()
{
    m_pImpl->Close();
}

bool yxcSvcClient::IsOpen() const
{
    return m_pImpl->IsOpen();
}

} // namespace plat
} // namespace yx
