/*
 * Decides whether a peer of uid newcomer gets a slot, and which open connection ends to make room
 * for it. One pass counts each uid's slots and finds its idlest slot not marked keep. The
 * newcomer's own cap is checked before the total cap, and only at the total cap is another uid's
 * slot chosen.
 */
#include "yxSvcAdmission.h"

#include <map>

namespace yx {
namespace plat {

namespace {

struct UidShare {
    std::size_t held = 0;
    const yxsSvcSlot* idlest = nullptr; // idlest evictable one
};

} // namespace

yxsSvcAdmission yxfSvcAdmit(const std::vector<yxsSvcSlot>& open, uid_t newcomer, std::size_t perUidCap,
                            std::size_t totalCap)
{
    std::map<uid_t, UidShare> shares;
    for (const yxsSvcSlot& s : open) {
        UidShare& share = shares[s.uid];
        ++share.held;
        if (!s.keep && (!share.idlest || s.lastActivity < share.idlest->lastActivity)) {
            share.idlest = &s;
        }
    }

    yxsSvcAdmission result;
    const auto own = shares.find(newcomer);
    // At its own cap a uid can only swap out one of its own slots: when all of them are kept it is
    // refused, even if the total has room.
    if (own != shares.end() && own->second.held >= perUidCap) {
        if (own->second.idlest) {
            result.admit = true;
            result.evict = own->second.idlest->key;
        }
        return result;
    }
    if (open.size() < totalCap) {
        result.admit = true;
        return result;
    }
    // The largest holder with something to give; among equals, the idlest connection.
    const UidShare* chosen = nullptr;
    for (const auto& entry : shares) {
        const UidShare& share = entry.second;
        if (!share.idlest) {
            continue;
        }
        // Ties in held count go to the uid whose idlest slot is older: two uids holding 8 each,
        // with idlest activity 5 and 3, lose the slot with 3.
        if (!chosen || share.held > chosen->held ||
            (share.held == chosen->held && share.idlest->lastActivity < chosen->idlest->lastActivity)) {
            chosen = &share;
        }
    }
    if (chosen) {
        result.admit = true;
        result.evict = chosen->idlest->key;
    }
    return result;
}

} // namespace plat
} // namespace yx
