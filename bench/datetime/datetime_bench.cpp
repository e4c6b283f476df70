// Times the calendar conversions against glibc on the same moments, and date-time values built
// from seconds and compared against localtime_r and mktime, alternating ours and glibc's in one
// run. Prints conversions per second from the median thread CPU time of the rounds.
//   bench_datetime [rounds]
#include "support/BenchStats.h"
#include "yxCore/yxcDateTime.h"
#include "yxCore/yxcDateTimeUtil.h"
#include "yxCore/yxfCore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

using namespace yx::cmn;

namespace {

// Thread CPU time in seconds, so waits and other threads' work are not counted; for example 2 s
// and 250,000,000 ns give 2.25.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

using benchstats::Median;

// Keeps the work from being optimised away.
volatile int64_t g_sink = 0;

// The labels of one printed row: the operation, our function and glibc's counterpart.
struct Pair {
    const char* name;
    const char* oursName;
    const char* theirsName;
};

// Runs ours and then theirs once per round, so a change in machine load during the run reaches
// both sides alike. Each rate is count divided by the median round time, so 200,000 conversions in
// a median of 0.01 s print as 20.00 M/s. A ratio above 1 means ours was faster. Each result is
// added into g_sink so the work cannot be dropped.
template <typename Ours, typename Theirs>
void Compare(const Pair& pair, size_t count, int rounds, Ours ours, Theirs theirs)
{
    std::vector<double> oursTimes;
    std::vector<double> theirsTimes;
    for (int r = 0; r < rounds; ++r) {
        double start = ThreadSeconds();
        g_sink = g_sink + ours();
        oursTimes.push_back(ThreadSeconds() - start);
        start = ThreadSeconds();
        g_sink = g_sink + theirs();
        theirsTimes.push_back(ThreadSeconds() - start);
    }
    const double oursRate = static_cast<double>(count) / Median(oursTimes);
    const double theirsRate = static_cast<double>(count) / Median(theirsTimes);
    std::printf("| %-34s | %-24s | %12.2f | %-22s | %12.2f | %6.2f |\n", pair.name, pair.oursName,
                oursRate / 1e6, pair.theirsName, theirsRate / 1e6, oursRate / theirsRate);
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument gives 0 from atoi and is raised to one round; with no argument 15
    // rounds are run.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // An explicit zone with daylight saving; the benchmark, not the library, sets it.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // Makes glibc read the new TZ now, before any conversion below.
    tzset();

    const size_t count = 200000;
    // A fixed seed gives every run the same moments, so runs can be compared.
    std::mt19937_64 random(14);
    std::uniform_int_distribution<int64_t> pick(86400, 32535215999LL - 86400); // 1970-01-02 .. 3000-12-30
    std::vector<time_t> seconds(count);
    std::vector<struct tm> utcFields(count);     // standard form, for timegm
    std::vector<struct tm> currentFields(count); // current form, for DateFromCurTime
    std::vector<double> dates(count);
    for (size_t i = 0; i < count; ++i) {
        seconds[i] = static_cast<time_t>(pick(random));
        gmtime_r(&seconds[i], &utcFields[i]);
        // Both field arrays hold the same UTC moment; only the copy is converted, so timegm keeps
        // the standard form it expects.
        currentFields[i] = utcFields[i];
        yxcDateTimeUtil::ConvertToCurrentTM(currentFields[i]);
        // The day numbers are made once, here, so the reverse row converts the same moments that
        // gmtime_r gets from seconds.
        yxcDateTimeUtil::DateFromCurTime(currentFields[i].tm_year, currentFields[i].tm_mon,
                                         currentFields[i].tm_mday, currentFields[i].tm_hour,
                                         currentFields[i].tm_min, currentFields[i].tm_sec, dates[i]);
    }

    std::printf("%zu moments over 1970-3000, %d rounds, TZ=EST5EDT,M3.2.0,M11.1.0, median thread CPU time\n",
                count, rounds);
    std::printf("| %-34s | %-24s | %12s | %-22s | %12s | %6s |\n", "operation", "ours", "M/s", "glibc", "M/s",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", "------------------------------------", "--------------------------",
                "--------------", "------------------------", "--------------", "--------");

    Compare(
        {"fields -> day number / seconds", "DateFromCurTime", "timegm"}, count, rounds,
        [&] {
            double sum = 0.0;
            for (const struct tm& f : currentFields) {
                double date = 0.0;
                yxcDateTimeUtil::DateFromCurTime(f.tm_year, f.tm_mon, f.tm_mday, f.tm_hour, f.tm_min,
                                                 f.tm_sec, date);
                sum += date;
            }
            return static_cast<int64_t>(sum);
        },
        [&] {
            int64_t sum = 0;
            for (const struct tm& f : utcFields) {
                // timegm normalises the struct it is given, so it works on a copy and the inputs
                // stay the same for every round.
                struct tm copy = f;
                sum += timegm(&copy);
            }
            return sum;
        });

    Compare(
        {"day number / seconds -> fields", "CurTimeFromDate", "gmtime_r"}, count, rounds,
        [&] {
            int64_t sum = 0;
            // One record is reused for every call; adding tm_mday and tm_sec makes each call's
            // output used.
            struct tm record {};
            for (double date : dates) {
                yxcDateTimeUtil::CurTimeFromDate(date, record);
                sum += record.tm_mday + record.tm_sec;
            }
            return sum;
        },
        [&] {
            int64_t sum = 0;
            struct tm record {};
            for (time_t s : seconds) {
                gmtime_r(&s, &record);
                sum += record.tm_mday + record.tm_sec;
            }
            return sum;
        });

    // glibc's local fields: what both local rows are set against.
    const auto glibcLocalFields = [&] {
        int64_t sum = 0;
        struct tm record {};
        for (time_t s : seconds) {
            localtime_r(&s, &record);
            sum += record.tm_mday + record.tm_sec;
        }
        return sum;
    };
    Compare(
        {"seconds -> local value / fields", "yxcDateTime(t, LOCAL)", "localtime_r"}, count, rounds,
        [&] {
            double sum = 0.0;
            for (time_t s : seconds) {
                const yxcDateTime value(s, yxDATETIME_LOCAL);
                sum += value.GetDate();
            }
            // The sum of day numbers is cut to an integer only to feed g_sink.
            return static_cast<int64_t>(sum);
        },
        glibcLocalFields);

    // Local fields follow TZ as it is at each call; with TZ unset the system's zone file is the
    // setting, which glibc's tzset reads again on every call.
    const auto localFieldsRow = [&](const char* name) {
        Compare(
            {name, "yxfLocalTime", "localtime_r"}, count, rounds,
            [&] {
                int64_t sum = 0;
                struct tm record {};
                for (time_t s : seconds) {
                    yxfLocalTime(&record, &s);
                    sum += record.tm_mday + record.tm_sec;
                }
                return sum;
            },
            glibcLocalFields);
    };
    // First with TZ set as above, then with TZ unset, where glibc's side reads the zone file again
    // on each call.
    localFieldsRow("seconds -> local fields");
    unsetenv("TZ");
    tzset();
    localFieldsRow("seconds -> local fields, TZ unset");
    // TZ is restored before the local values and fields below are built, so the comparison row
    // uses the same zone as the earlier rows.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();

    std::vector<yxcDateTime> locals;
    locals.reserve(count);
    for (time_t s : seconds) {
        locals.emplace_back(s, yxDATETIME_LOCAL);
    }
    std::vector<struct tm> localFields(count);
    for (size_t i = 0; i < count; ++i) {
        localtime_r(&seconds[i], &localFields[i]);
        // With -1, mktime works out daylight saving itself rather than taking localtime_r's flag,
        // as when a value is known only by its fields.
        localFields[i].tm_isdst = -1;
    }
    // One comparison of two local values converts both; glibc's side is the two mktime calls.
    Compare(
        {"compare two local values", "a < b", "2 x mktime"}, count - 1, rounds,
        [&] {
            int64_t less = 0;
            for (size_t i = 0; i + 1 < count; ++i) {
                less += locals[i] < locals[i + 1] ? 1 : 0;
            }
            return less;
        },
        [&] {
            int64_t less = 0;
            for (size_t i = 0; i + 1 < count; ++i) {
                struct tm a = localFields[i];
                struct tm b = localFields[i + 1];
                // mktime rewrites its argument, including tm_isdst, so copies keep the -1 in
                // localFields for later rounds.
                less += mktime(&a) < mktime(&b) ? 1 : 0;
            }
            return less;
        });
    // Every row prints its own verdict through the ratio; the exit status is always 0.
    return 0;
}
