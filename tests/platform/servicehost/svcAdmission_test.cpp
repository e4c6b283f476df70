// Who gets a slot: the admission policy on its own, case by case.
#include "yxSvcAdmission.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace yx::plat;

namespace {

// Small caps keep the cases short: a uid is over its share at 3 connections, and the service is at
// the cap at 6.
constexpr std::size_t kPerUid = 3;
constexpr std::size_t kTotal = 6;

// n more connections of uid; keys count up from 1 and activity follows the key.
void Add(std::vector<yxsSvcSlot>& open, uid_t uid, int n, bool keep = false)
{
    for (int i = 0; i < n; ++i) {
        // Keys start at 1, so an expected evict of 0 can never name a slot and means no eviction;
        // a later add gets a higher activity and so counts as less idle.
        const std::uint64_t key = open.size() + 1;
        open.push_back({key, uid, key, keep});
    }
}

} // namespace

TEST(SvcAdmission, Cases)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<yxsSvcSlot>&)> fill;
        uid_t newcomer;
        bool admit;
        // The key of the slot expected to be evicted, or 0 when there is room or the newcomer is
        // turned away.
        std::uint64_t evict;
    } cases[] = {
        {"room under both caps",
         [](auto& o) {
             Add(o, 1, 2);
             Add(o, 2, 2);
         },
         1, true, 0},
        {"first of a uid", [](auto&) {}, 7, true, 0},
        {"over its share: its own idlest goes, not an idler of another uid",
         [](auto& o) {
             // Key 1 (uid 2) is the idlest overall at activity 1, but uid 1 already holds 3, so
             // its own idlest, key 2, must go.
             Add(o, 2, 1);
             Add(o, 1, 3);
         },
         1, true, 2},
        {"over its share: a kept one is skipped",
         [](auto& o) {
             Add(o, 1, 1, true);
             Add(o, 1, 2);
         },
         1, true, 2},
        {"over its share, all of it kept: turned away, even with room overall",
         [](auto& o) { Add(o, 1, 3, true); }, 1, false, 0},
        {"at the cap: the largest holder gives, though another has the idlest",
         [](auto& o) {
             // Uid 3 holds keys 2 to 4, the most of any uid, so its idlest, key 2, goes rather
             // than uid 2's key 1.
             Add(o, 2, 1);
             Add(o, 3, 3);
             Add(o, 4, 2);
         },
         9, true, 2},
        {"at the cap: a largest holder with everything kept is passed over",
         [](auto& o) {
             Add(o, 3, 3, true);
             Add(o, 4, 2);
             Add(o, 2, 1);
         },
         9, true, 4},
        {"at the cap: equal holders, the idlest of theirs goes",
         [](auto& o) {
             // Every uid holds two; key 1 is kept, so key 2 is the idlest one that may go.
             Add(o, 5, 1, true);
             Add(o, 3, 1);
             Add(o, 4, 2);
             Add(o, 3, 1);
             Add(o, 5, 1);
         },
         9, true, 2},
        {"at the cap: the newcomer's own uid may be the largest",
         [](auto& o) {
             Add(o, 3, 1);
             Add(o, 2, 2);
             Add(o, 4, 1);
             Add(o, 5, 1);
             Add(o, 6, 1);
         },
         2, true, 2},
        {"at the cap, everything kept: turned away",
         [](auto& o) {
             Add(o, 2, 3, true);
             Add(o, 3, 3, true);
         },
         9, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<yxsSvcSlot> open;
        // Each case starts from an empty list, so keys and activity restart at 1 for every case.
        c.fill(open);
        const yxsSvcAdmission got = yxfSvcAdmit(open, c.newcomer, kPerUid, kTotal);
        EXPECT_EQ(got.admit, c.admit) << c.name;
        EXPECT_EQ(got.evict, c.evict) << c.name;
    }
}

// Activity decides among a uid's own, not the order they came in.
TEST(SvcAdmission, IdlestIsTheLeastRecentlyActive)
{
    std::vector<yxsSvcSlot> open = {{1, 5, 40, false}, {2, 5, 10, false}, {3, 5, 30, false}};
    // Uid 5 holds 3, its share; key 2 has the lowest activity (10) although it came second.
    EXPECT_EQ(yxfSvcAdmit(open, 5, 3, 64).evict, 2u);
    open[1].lastActivity = 50;
    // Key 2 is now at 50, so key 3 at 30 is the idlest.
    EXPECT_EQ(yxfSvcAdmit(open, 5, 3, 64).evict, 3u);
}
