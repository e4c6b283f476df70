/*
 * Tests the core helper functions: binary comparison, UUID generation, environment lookup,
 * temporary-directory choice, shell command capture, sleeping, and UTC and local time conversion.
 * EnvGuard is the one shared piece. Tests that change environment variables record each variable's
 * first value through it. Its destructor puts them all back and calls tzset, so a TZ set by one
 * test does not carry into later tests. Apart from that, each test stands alone and works through
 * its own table of inputs and expected results.
 */
#include "yxCore/yxfCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

using namespace yx::cmn;

namespace {

// Sets (or unsets) environment variables for one test and puts the old values back after.
class EnvGuard {
public:
    // Only the first Set of a name records the prior value, so several Sets of one variable still
    // restore what it held before the guard. A null value unsets the variable rather than setting
    // it to an empty string.
    void Set(const char* name, const char* value)
    {
        if (m_saved.count(name) == 0) {
            const char* old = std::getenv(name);
            // std::nullopt marks a variable that did not exist, so the destructor unsets it
            // instead of creating it empty.
            m_saved[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
        }
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    // Restores every recorded variable, then calls tzset so the C library reloads the zone from
    // the restored TZ; without it a later test could still see the zone set here.
    ~EnvGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        ::tzset();
    }

private:
    // Keyed by variable name; an empty optional means the variable was unset when the guard first
    // touched it.
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace

TEST(IsSameBinary, ComparesLengthThenBytes)
{
    const char a[] = "abcd";
    const char b[] = "abcd";
    const char c[] = "abce";
    struct Case {
        const void* first;
        uint64_t firstLength;
        const void* second;
        uint64_t secondLength;
        bool same;
    };
    // Zero lengths are equal whatever the pointers, even null. a and c agree on their first three
    // bytes, so only the given lengths are compared. {a, 3, b, 4} is unequal because the lengths
    // differ, although b begins with a's bytes. A null pointer with a nonzero length equals
    // nothing.
    const Case cases[] = {
        {a, 0, c, 0, true},        {nullptr, 0, nullptr, 0, true},
        {a, 4, b, 4, true},        {a, 3, c, 3, true},
        {a, 4, c, 4, false},       {a, 3, b, 4, false},
        {a, 4, nullptr, 4, false}, {nullptr, 4, b, 4, false},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(yxfIsSameBinary(t.first, t.firstLength, t.second, t.secondLength), t.same)
            << t.firstLength << " / " << t.secondLength;
    }
}

TEST(GenerateUuid, RandomVersionFourInUpperCaseGroups)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const yxString id = yxfGenerateUuid();
        ASSERT_EQ(id.size(), 36u);
        for (size_t k = 0; k < id.size(); ++k) {
            // Offsets 8, 13, 18 and 23 hold the dashes of the 8-4-4-4-12 grouping. Every other
            // character must be an upper-case hex digit, so lower case would fail.
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                EXPECT_EQ(id[k], '-') << id;
            } else {
                EXPECT_NE(std::strchr("0123456789ABCDEF", id[k]), nullptr) << id;
            }
        }
        // Random UUIDs carry version 4 and the RFC 4122 variant.
        EXPECT_EQ(id[14], '4') << id;
        // Offset 19 is the first character of the fourth group; the variant bits leave only 8, 9,
        // A or B there.
        EXPECT_NE(std::strchr("89AB", id[19]), nullptr) << id;
        EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
    }
}

TEST(GetEnv, ValueOrEmpty)
{
    EnvGuard env;
    env.Set("YX_TEST_VALUE", "some value");
    env.Set("YX_TEST_UNSET", nullptr);
    EXPECT_EQ(yxfGetEnv("YX_TEST_VALUE"), "some value");
    EXPECT_EQ(yxfGetEnv("YX_TEST_UNSET"), "");
    EXPECT_EQ(yxfGetEnv(""), "");
    // A NUL would make the lookup see only "YX_TEST_VALUE".
    EXPECT_EQ(yxfGetEnv(std::string("YX_TEST_VALUE\0X", 15)), "");
}

TEST(GetTempDir, FirstNonEmptyOfThreeVariables)
{
    struct Case {
        const char* tmpdir;
        const char* tmp;
        const char* temp;
        const char* expected;
    };
    // TMPDIR is tried first, then TMP, then TEMP. An empty value counts as unset, and with nothing
    // usable the answer is /tmp. The trailing slash of /var/tmp/ comes back as given.
    const Case cases[] = {
        {"/var/tmp/", "/x", "/y", "/var/tmp/"}, {"", "/x", "/y", "/x"},
        {nullptr, nullptr, "/y", "/y"},         {"", "", "", "/tmp"},
        {nullptr, nullptr, nullptr, "/tmp"},
    };
    for (const Case& t : cases) {
        // A fresh guard per case restores all three variables before the next case sets them
        // again.
        EnvGuard env;
        env.Set("TMPDIR", t.tmpdir);
        env.Set("TMP", t.tmp);
        env.Set("TEMP", t.temp);
        EXPECT_EQ(yxfGetTempDir(), t.expected);
    }
}

TEST(ExecuteCommand, CollectsStandardOutput)
{
    // The output starts stale to show that each call replaces it rather than appending.
    yxString out = "stale";
    EXPECT_TRUE(yxfExecuteCommand("echo hi", out));
    EXPECT_EQ(out, "hi\n");

    // Blank lines in the middle come through unchanged, and output without a final newline gets
    // none added.
    EXPECT_TRUE(yxfExecuteCommand("printf 'a\\nb\\n\\nc'", out));
    EXPECT_EQ(out, "a\nb\n\nc");

    // Standard error is not collected.
    EXPECT_TRUE(yxfExecuteCommand("echo err 1>&2", out));
    EXPECT_EQ(out, "");
}

TEST(ExecuteCommand, LongLineArrivesWhole)
{
    // A 1000-character line checks that long output arrives in one piece, with nothing lost or
    // split.
    const std::string line(1000, '7');
    yxString out;
    ASSERT_TRUE(yxfExecuteCommand(("printf '%s\\n' " + line).c_str(), out));
    EXPECT_EQ(out, line + "\n");
}

TEST(ExecuteCommand, ExitStatusIsNotAFailure)
{
    yxString out = "stale";
    // Only failing to run the command counts as failure; a nonzero exit status still returns true
    // with whatever was printed before the exit.
    EXPECT_TRUE(yxfExecuteCommand("echo partial; exit 1", out));
    EXPECT_EQ(out, "partial\n");
    // The shell itself reports the missing program, with its message sent to /dev/null, so the
    // call succeeds with empty output.
    EXPECT_TRUE(yxfExecuteCommand("/no/such/program 2>/dev/null", out));
    EXPECT_EQ(out, "");
}

TEST(ExecuteCommand, NullCommandFails)
{
    yxString out = "stale";
    // Even when it fails, the call clears the output instead of leaving the old text.
    EXPECT_FALSE(yxfExecuteCommand(nullptr, out));
    EXPECT_EQ(out, "");
}

TEST(Sleep, WaitsAtLeastTheTimeAsked)
{
    const auto start = std::chrono::steady_clock::now();
    // Only a lower bound is checked, since the scheduler may oversleep; a zero wait must simply
    // return.
    yxfSleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    yxfSleep(0);
}

TEST(GmTime, MatchesTheCLibrary)
{
    // -1 is the second before the epoch, 86399 the last second of the first day, and INT32_MAX the
    // 32-bit limit.
    const time_t stamps[] = {0,         1,         -1, 86399, 951782400 /* 2000-02-29 */,
                             INT32_MAX, 4102444800 /* 2100-01-01 */};
    for (time_t stamp : stamps) {
        struct tm expected {};
        ASSERT_NE(::gmtime_r(&stamp, &expected), nullptr);
        struct tm got {};
        ASSERT_TRUE(yxfGmTime(&got, &stamp)) << stamp;
        // memcmp compares every byte, including tm_gmtoff and the tm_zone pointer, so the record
        // must match gmtime_r's exactly. Both records start zeroed.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0) << stamp;
    }
    const time_t epoch = 0;
    struct tm fields {};
    ASSERT_TRUE(yxfGmTime(&fields, &epoch));
    EXPECT_EQ(fields.tm_year, 70);
    EXPECT_EQ(fields.tm_mon, 0);
    EXPECT_EQ(fields.tm_mday, 1);
    // 1970-01-01 was a Thursday, which is 4 with Sunday as 0. tm_year counts from 1900 and tm_mon
    // from 0.
    EXPECT_EQ(fields.tm_wday, 4);
    EXPECT_EQ(fields.tm_hour, 0);
}

TEST(LocalTime, UsesTheZoneWithItsOffsetAndName)
{
    EnvGuard env;
    // A POSIX zone rule needs no zone database: three hours east of UTC.
    env.Set("TZ", "XYZ-3");
    ::tzset();
    const time_t epoch = 0;
    struct tm fields {};
    ASSERT_TRUE(yxfLocalTime(&fields, &epoch));
    // At UTC midnight the zone three hours east reads 03:00, and tm_gmtoff counts seconds east: 3
    // × 3600 = 10800.
    EXPECT_EQ(fields.tm_hour, 3);
    EXPECT_EQ(fields.tm_gmtoff, 3 * 3600);
    ASSERT_NE(fields.tm_zone, nullptr);
    EXPECT_STREQ(fields.tm_zone, "XYZ");
}

// A process that changes TZ after it has converted once: the next conversion is in the new
// zone, with no tzset of the caller's own in between.
TEST(LocalTime, FollowsAZoneChangedInTheMiddleOfTheProcess)
{
    // The test needs the Tokyo zone file and fails outright, without skipping, if it cannot be
    // read.
    ASSERT_EQ(::access("/usr/share/zoneinfo/Asia/Tokyo", R_OK), 0) << "the tzdata package is missing";
    EnvGuard env;
    // If a conversion reused the zone loaded by an earlier call, the Tokyo hour below would still
    // read 0.
    env.Set("TZ", "UTC");
    const time_t epoch = 0;
    struct tm fields {};
    ASSERT_TRUE(yxfLocalTime(&fields, &epoch));
    EXPECT_EQ(fields.tm_hour, 0);
    EXPECT_EQ(fields.tm_gmtoff, 0);

    env.Set("TZ", "Asia/Tokyo");
    ASSERT_TRUE(yxfLocalTime(&fields, &epoch));
    // Tokyo is nine hours east of UTC, so epoch midnight reads 09:00 with an offset of 32400
    // seconds.
    EXPECT_EQ(fields.tm_hour, 9);
    EXPECT_EQ(fields.tm_gmtoff, 9 * 3600);
    ASSERT_NE(fields.tm_zone, nullptr);
    EXPECT_STREQ(fields.tm_zone, "JST");

    env.Set("TZ", "UTC");
    ASSERT_TRUE(yxfLocalTime(&fields, &epoch));
    EXPECT_EQ(fields.tm_hour, 0);

    // Back to Tokyo, then unset: the system's own zone, as the C library gives it afresh.
    env.Set("TZ", "Asia/Tokyo");
    ASSERT_TRUE(yxfLocalTime(&fields, &epoch));
    EXPECT_EQ(fields.tm_hour, 9);
    env.Set("TZ", nullptr);
    ASSERT_TRUE(yxfLocalTime(&fields, &epoch));
    ::tzset();
    // localtime_r need not reread TZ itself, which is why tzset runs before taking the reference
    // for the unset variable.
    struct tm system {};
    ASSERT_NE(::localtime_r(&epoch, &system), nullptr);
    EXPECT_EQ(fields.tm_hour, system.tm_hour);
    EXPECT_EQ(fields.tm_gmtoff, system.tm_gmtoff);
}

TEST(TimeConversion, FailureLeavesTheOutputUntouched)
{
    // LLONG_MAX seconds is a year far beyond what the int tm_year can hold, so both conversions
    // must fail.
    const time_t tooLate = LLONG_MAX;
    struct tm sentinel {};
    // The sentinel year 1234 shows whether a failed call wrote into the output.
    sentinel.tm_year = 1234;
    struct tm fields = sentinel;
    EXPECT_FALSE(yxfGmTime(&fields, &tooLate));
    EXPECT_EQ(fields.tm_year, 1234);
    EXPECT_FALSE(yxfLocalTime(&fields, &tooLate));
    EXPECT_EQ(fields.tm_year, 1234);

    const time_t epoch = 0;
    // A null output or a null input pointer returns false; after the null input, the output still
    // holds the sentinel.
    EXPECT_FALSE(yxfGmTime(nullptr, &epoch));
    EXPECT_FALSE(yxfLocalTime(&fields, nullptr));
    EXPECT_EQ(fields.tm_year, 1234);
}
