// The main queue: one epoll set, served on one thread, one event at a time.
#pragma once

#include "yxSvcInternal.h"

#include <map>

namespace yx {
namespace plat {

class yxcSvcLoop {
public:
    // The process-wide queue; never destroyed, so an exit() from inside a handler does not
    // tear it down under the running loop.
    static yxcSvcLoop& Main();

    bool Usable() const { return m_epoll >= 0; }
    yxSvcConnection AddListener(int fd);
    void Resume(const yxSvcConnection& c);
    void Send(const yxSvcConnection& c, const yxcSvcObject& reply); // replies only
    void Cancel(const yxSvcConnection& c);
    // Waits up to timeoutMs (-1: for ever) and serves what arrived.
    void RunOnce(int timeoutMs);

private:
    yxcSvcLoop();
    void AcceptFrom(const yxSvcConnection& listener);
    void ServePeer(const yxSvcConnection& c, std::uint32_t events);
    void ReadOne(const yxSvcConnection& c, std::uint32_t events);
    void Flush(const yxSvcConnection& c);
    bool Watch(const yxSvcConnection& c, int op);
    // Makes room for a newcomer of uid under the caps; false when it is to be turned away.
    bool Admit(uid_t uid);
    void RequestEnd(const yxSvcConnection& c, yxeSvcError why);
    void FinishEnded();

    int m_epoll = -1;
    std::map<std::uint64_t, yxSvcConnection> m_open; // listeners and peers, by key
    std::size_t m_peers = 0;
    std::uint64_t m_nextKey = 0;
    std::uint64_t m_clock = 0; // orders activity for eviction
    std::deque<yxSvcConnection> m_ending;
    std::vector<std::uint8_t> m_rx; // one receive buffer for all: one record in flight at a time
};

} // namespace plat
} // namespace yx
