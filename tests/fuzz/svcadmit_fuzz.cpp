// Who gets a connection slot: any set of open connections, caps and newcomer. Byte 0 gives the
// per-uid cap, byte 1 the total cap, byte 2 the newcomer's uid; then three bytes a connection
// (uid, activity, kept). The answer is held against the rules the service promises: a kept
// (busy or verified) connection is never evicted; a newcomer over its share displaces only its
// own idlest; at the total cap the idlest of the largest holder goes; nothing is admitted
// without room being made for it.
#include "yxFuzzCheck.h"
#include "yxSvcAdmission.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

using namespace yx::plat;

namespace {

struct Share {
    std::size_t held = 0;
    const yxsSvcSlot* idlest = nullptr; // an evictable one of least activity
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    // The service's caps are never zero.
    const std::size_t perUid = data[0] % 6 + 1;
    const std::size_t total = data[1] % 24 + 1;
    const uid_t newcomer = data[2] % 5;
    std::vector<yxsSvcSlot> open;
    for (size_t i = 3; i + 3 <= size; i += 3) {
        yxsSvcSlot s;
        s.key = open.size() + 1;
        s.uid = data[i] % 5;
        s.lastActivity = data[i + 1];
        s.keep = (data[i + 2] & 1) != 0;
        open.push_back(s);
    }

    std::map<uid_t, Share> shares;
    for (const yxsSvcSlot& s : open) {
        Share& share = shares[s.uid];
        ++share.held;
        if (!s.keep && (share.idlest == nullptr || s.lastActivity < share.idlest->lastActivity)) {
            share.idlest = &s;
        }
    }
    const yxsSvcAdmission answer = yxfSvcAdmit(open, newcomer, perUid, total);

    const yxsSvcSlot* victim = nullptr;
    for (const yxsSvcSlot& s : open) {
        if (s.key == answer.evict) {
            victim = &s;
        }
    }
    yxfFuzzCheck(answer.evict == 0 || (answer.admit && victim != nullptr && !victim->keep));

    const Share own = shares.count(newcomer) != 0 ? shares[newcomer] : Share();
    if (own.held >= perUid) {
        // Over its share: its own idlest goes, or it is turned away when it has none to give.
        yxfFuzzCheck(answer.admit == (own.idlest != nullptr));
        if (answer.admit) {
            yxfFuzzCheck(victim->uid == newcomer && victim->lastActivity == own.idlest->lastActivity);
        }
        return 0;
    }
    if (open.size() < total) {
        yxfFuzzCheck(answer.admit && answer.evict == 0);
        return 0;
    }
    // At the total cap: room is made when anyone has a connection to give, and what goes is
    // no busier a holder's, and no more recent, than any other that could have gone.
    bool anyEvictable = false;
    for (const yxsSvcSlot& s : open) {
        anyEvictable = anyEvictable || !s.keep;
    }
    yxfFuzzCheck(answer.admit == anyEvictable);
    if (!answer.admit) {
        return 0;
    }
    yxfFuzzCheck(answer.evict != 0);
    const std::size_t victimHeld = shares[victim->uid].held;
    for (const yxsSvcSlot& s : open) {
        if (s.keep) {
            continue;
        }
        const std::size_t held = shares[s.uid].held;
        yxfFuzzCheck(held <= victimHeld);
        if (held == victimHeld) {
            yxfFuzzCheck(victim->lastActivity <= s.lastActivity);
        }
    }
    return 0;
}
