/*
 * Checks how yxcFileFind reports a found file's three timestamps, both as local long-form text and
 * as yxcDateTime values, under TZ settings switched by TzGuard. The fixture makes one file and
 * stamps its access and write times with utimensat, so each expected string follows from the stamp
 * and the zone offset. The creation time is compared with stat's st_ctime. A failed search must
 * leave both kinds of output argument untouched.
 */
#include "yxCore/yxcDateTime.h"
#include "yxCore/yxcFileFind.h"

#include "yxTestTree.h"
#include "yxTestTzGuard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

using yx::cmn::yxcDateTime;
using yx::cmn::yxcFileFind;
using yx::cmn::yxDATETIME_LOCAL;
using yx::cmn::yxDATETIME_UTC;

namespace {

// glibc's own long form of the stamp in the current zone.
std::string LongForm(time_t stamp)
{
    struct tm fields {};
    char text[128] = {};
    // Uses the weekday, month, day, year and 24-hour layout the finder is expected to produce, so
    // the finder is checked against glibc's own zone rules.
    if (::localtime_r(&stamp, &fields) == nullptr ||
        ::strftime(text, sizeof(text), "%A, %B %d, %Y, %H:%M:%S", &fields) == 0) {
        return "";
    }
    return text;
}

const time_t kAccess = 795184889;  // 1995-03-14 12:41:29 UTC
const time_t kWrite = 1636353000;  // 2021-11-08 06:30:00 UTC
const time_t kSummer = 1625133600; // 2021-07-01 10:00:00 UTC

} // namespace

class FileFindTimeTest : public yxTestTree {
protected:
    void SetUp() override
    {
        yxTestTree::SetUp();
        MakeFile("f", "x");
        SetTimes("f", kAccess, kWrite);
    }

    void SetTimes(const std::string& name, time_t access, time_t write) const
    {
        // Index 0 is the access time and index 1 the modification time; flag 0 makes utimensat
        // follow a symbolic link.
        const struct timespec times[2] = {{access, 0}, {write, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, At(name).c_str(), times, 0), 0);
    }
};

TEST_F(FileFindTimeTest, LongLocalTextUnderExplicitZones)
{
    const struct {
        const char* zone;
        const char* access;
        const char* write;
    } cases[] = {
        {"UTC0", "Tuesday, March 14, 1995, 12:41:29", "Monday, November 08, 2021, 06:30:00"},
        {"JST-9", "Tuesday, March 14, 1995, 21:41:29", "Monday, November 08, 2021, 15:30:00"},
        {"EST5", "Tuesday, March 14, 1995, 07:41:29", "Monday, November 08, 2021, 01:30:00"},
    };
    for (const auto& c : cases) {
        // POSIX TZ offsets count west of UTC, so JST-9 is nine hours ahead: 12:41:29 UTC reads
        // 21:41:29 and 06:30 reads 15:30, while EST5 gives 07:41:29 and 01:30.
        TzGuard zone(c.zone);
        yxcFileFind finder;
        ASSERT_TRUE(finder.FindFirst(At("f")));
        std::string text;
        EXPECT_TRUE(finder.GetLastAccessTime(text));
        EXPECT_EQ(text, c.access) << c.zone;
        EXPECT_TRUE(finder.GetLastWriteTime(text));
        EXPECT_EQ(text, c.write) << c.zone;
    }

    // In a zone with daylight saving, summer and winter stamps agree with glibc.
    SetTimes("f", kSummer, kWrite);
    // The July stamp falls inside the CEST rule's summer span, so the offset is two hours and
    // 10:00 UTC shows as 12:00.
    TzGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    yxcFileFind finder;
    ASSERT_TRUE(finder.FindFirst(At("f")));
    std::string text;
    ASSERT_TRUE(finder.GetLastAccessTime(text));
    EXPECT_EQ(text, LongForm(kSummer));
    EXPECT_EQ(text, "Thursday, July 01, 2021, 12:00:00");
    ASSERT_TRUE(finder.GetLastWriteTime(text));
    EXPECT_EQ(text, LongForm(kWrite));
    struct stat st {};
    ASSERT_EQ(::stat(At("f").c_str(), &st), 0);
    ASSERT_TRUE(finder.GetCreationTime(text));
    // The reference is st_ctime, the status-change time.
    EXPECT_EQ(text, LongForm(st.st_ctime));
}

TEST_F(FileFindTimeTest, ValuesAreLocalInstantsOfTheStamps)
{
    TzGuard zone("JST-9");
    yxcFileFind finder;
    ASSERT_TRUE(finder.FindFirst(At("f")));

    // Assignment from seconds makes any value local.
    yxcDateTime write(yxDATETIME_UTC);
    // write starts as a UTC value and is local after the call; == against the UTC-built value
    // compares the instant, not the zone flag, and 15 local under JST-9 is 6 UTC.
    ASSERT_TRUE(finder.GetLastWriteTime(write));
    EXPECT_TRUE(write.IsLocalTime());
    EXPECT_EQ(write.GetStatus(), yx::cmn::yxDATETIME_VALID);
    EXPECT_TRUE(write == yxcDateTime(2021, 11, 8, 6, 30, 0, yxDATETIME_UTC));
    EXPECT_EQ(write.GetHour(), 15);
    EXPECT_EQ(write.GetHour_UTC(), 6);
    EXPECT_EQ(write.GetDay(), 8);

    yxcDateTime access(yxDATETIME_LOCAL);
    ASSERT_TRUE(finder.GetLastAccessTime(access));
    // Built as local time under JST-9, 21:41:29 names the same instant as the access stamp.
    EXPECT_TRUE(access == yxcDateTime(1995, 3, 14, 21, 41, 29, yxDATETIME_LOCAL));
    EXPECT_TRUE(access < write);

    struct stat st {};
    ASSERT_EQ(::stat(At("f").c_str(), &st), 0);
    yxcDateTime change(yxDATETIME_LOCAL);
    ASSERT_TRUE(finder.GetCreationTime(change));
    const time_t ctimeSeconds = st.st_ctime;
    EXPECT_TRUE(change == yxcDateTime(ctimeSeconds, yxDATETIME_UTC));
    // The status-change time is set when SetTimes ran, which the test expects to be later than the
    // stored write stamp.
    EXPECT_TRUE(write < change);
}

TEST_F(FileFindTimeTest, NoActiveSearchLeavesArgumentsUntouched)
{
    yxcFileFind finder;
    finder.SetFilter("no-such-name");
    // The filter matches nothing in the tree, so FindFirst fails and no search is open for the
    // getters.
    ASSERT_FALSE(finder.FindFirst(Root()));
    const yxcDateTime before(2000, 1, 1, 0, 0, 0, yxDATETIME_UTC);
    yxcDateTime value(before);
    std::string text = "unchanged";
    EXPECT_FALSE(finder.GetCreationTime(value));
    EXPECT_FALSE(finder.GetLastAccessTime(value));
    EXPECT_FALSE(finder.GetLastWriteTime(value));
    EXPECT_FALSE(finder.GetCreationTime(text));
    EXPECT_FALSE(finder.GetLastAccessTime(text));
    EXPECT_FALSE(finder.GetLastWriteTime(text));
    EXPECT_EQ(value.GetDate(), before.GetDate());
    EXPECT_TRUE(value.IsUTCTime());
    EXPECT_EQ(text, "unchanged");
}
