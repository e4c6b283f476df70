// Times XmlLoadMemory plus the integrity check's walk to the last entry against TinyXML's own
// Parse plus the same walk, alternating the two in one run, and prints the median and fastest
// thread CPU times of each (on a busy machine the fastest round is the steadier figure).
//   bench_xml [rounds]
#include "yxXml/yxcMarkup.h"

#include "support/BenchStats.h"
#include "support/InfoDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// CPU time of this thread: the machine is shared, and wall time would count other work.
double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename F>
double TimeMs(F&& run)
{
    const double start = ThreadMs();
    run();
    return ThreadMs() - start;
}

using benchstats::Median;

bool Compare(const char* label, const std::string& doc, const std::string& target, int rounds)
{
    std::vector<double> tiny;
    std::vector<double> markup;
    bool found = true;
    for (int i = 0; i < rounds; ++i) {
        std::string a;
        std::string b;
        markup.push_back(TimeMs([&] {
            yx::cmn::yxcMarkup m;
            b = infodoc::WalkMarkup(m, doc, target);
        }));
        tiny.push_back(TimeMs([&] { a = infodoc::WalkTinyXml(doc, target); }));
        found = found && !a.empty() && a == b;
    }
    const double t = Median(tiny);
    const double m = Median(markup);
    const double tMin = *std::min_element(tiny.begin(), tiny.end());
    const double mMin = *std::min_element(markup.begin(), markup.end());
    std::printf("%s, %.2f MB, %d rounds%s\n", label, static_cast<double>(doc.size()) / 1e6, rounds,
                found ? "" : "  (entry NOT found)");
    std::printf("  median  TinyXML %8.2f ms  yxcMarkup %8.2f ms  ratio %.3f\n", t, m, m / t);
    std::printf("  fastest TinyXML %8.2f ms  yxcMarkup %8.2f ms  ratio %.3f\n", tMin, mMin, mMin / tMin);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const int dirs = 200;
    const int files = 100;
    const std::string target = infodoc::LastEntry(dirs, files);
    bool ok = Compare("20000 entries, 200 dirs", infodoc::Make(dirs, files), target, rounds);
    // A document that needs the extra-reference step pays for a second parse.
    ok = Compare("same, with &copy; in each", infodoc::Make(dirs, files, "&copy;"), target, rounds) && ok;
    return ok ? 0 : 1;
}
