// Who gets a connection slot when peers arrive faster than they leave.
//
// Every uid may hold at most yxSVC_MAX_CONNECTIONS_PER_UID connections, all peers together at
// most yxSVC_MAX_CONNECTIONS. A newcomer over its uid's share replaces that uid's own idlest
// connection; at the overall cap, the idlest connection of the uid holding the most goes. A
// connection whose message is being handled, or whose peer passed sender verification, is
// never chosen: when nothing else can go, the newcomer is turned away instead. So one local
// user flooding the service in any way competes only with itself, and a verified client is
// never closed under it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx {
namespace plat {

struct yxsSvcSlot {
    std::uint64_t key = 0;          // the connection
    uid_t uid = 0;                  // its peer's uid
    std::uint64_t lastActivity = 0; // larger = more recent
    bool keep = false;              // busy or verified: never evicted
};

struct yxsSvcAdmission {
    bool admit = false;
    std::uint64_t evict = 0; // the connection to end first; 0 = none
};

yxsSvcAdmission yxfSvcAdmit(const std::vector<yxsSvcSlot>& open, uid_t newcomer, std::size_t perUidCap,
                            std::size_t totalCap);

} // namespace plat
} // namespace yx
