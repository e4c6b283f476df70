// A tree of 1,000 folders (by default) with 100 empty files each (100,000 files) in the page cache:
//   recursive GetFileList (files and folders)  vs  find -L TREE >/dev/null
//   yxcDirUtil::Delete                         vs  rm -rf TREE
// Each pair runs in turns, every round on its own, identical tree; medians and their ratio.
//   bench_dirEnum [rounds] [parent folder] [folders]
#include "support/BenchStats.h"
#include "yxCore/yxcDirUtil.h"
#include "yxCore/yxcStringList.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
int g_Folders = 1000;
constexpr int kFiles = 100;

using benchstats::Median;

// Wall time, and processor time (user + system) of this process and of the children it waited for:
// on a shared, loaded machine the second is the steadier figure.
struct Cost {
    double wallMs;
    double cpuMs;
};

double CpuMs()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        ::getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime}) {
            total += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        }
    }
    return total;
}

template <typename F>
Cost Measure(F&& run)
{
    const double cpu = CpuMs();
    const auto start = Clock::now();
    run();
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), CpuMs() - cpu};
}

bool MakeTree(const std::string& root)
{
    if (::mkdir(root.c_str(), 0755) != 0) {
        return false;
    }
    char name[32];
    for (int d = 0; d < g_Folders; ++d) {
        std::snprintf(name, sizeof(name), "/d%04d", d);
        const std::string folder = root + name;
        if (::mkdir(folder.c_str(), 0755) != 0) {
            return false;
        }
        const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dirFd < 0) {
            return false;
        }
        for (int f = 0; f < kFiles; ++f) {
            std::snprintf(name, sizeof(name), "f%03d.dat", f);
            const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) {
                ::close(dirFd);
                return false;
            }
            ::close(fd);
        }
        ::close(dirFd);
    }
    return true;
}

// Runs the program with its output thrown away; false unless it exits with status 0.
bool Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(const char* ours, const std::vector<Cost>& oursCost, const char* reference,
            const std::vector<Cost>& referenceCost, double target)
{
    std::vector<double> wall[2];
    std::vector<double> cpu[2];
    for (const Cost& c : oursCost) {
        wall[0].push_back(c.wallMs);
        cpu[0].push_back(c.cpuMs);
    }
    for (const Cost& c : referenceCost) {
        wall[1].push_back(c.wallMs);
        cpu[1].push_back(c.cpuMs);
    }
    const double w0 = Median(wall[0]);
    const double w1 = Median(wall[1]);
    const double c0 = Median(cpu[0]);
    const double c1 = Median(cpu[1]);
    std::printf("%-44s wall %9.1f ms   cpu %9.1f ms\n", ours, w0, c0);
    std::printf("%-44s wall %9.1f ms   cpu %9.1f ms\n", reference, w1, c1);
    std::printf(
        "ratio (medians)                              wall %9.2f      cpu %9.2f   target <= %.2f: %s\n\n",
        w0 / w1, c0 / c1, target, w0 / w1 <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string parent = argc > 2 ? argv[2] : "/tmp";
    g_Folders = argc > 3 ? std::max(1, std::atoi(argv[3])) : g_Folders;
    std::string pattern = parent + "/direnum-bench-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string base = pattern;
    const std::string tree = base + "/tree";
    if (!MakeTree(tree)) {
        std::fprintf(stderr, "cannot build the tree under %s\n", base.c_str());
        return 1;
    }
    std::printf("tree: %d folders x %d files under %s, %d rounds\n\n", g_Folders, kFiles, tree.c_str(),
                rounds);

    // Listing: one warm-up of each brings the tree into the page cache.
    std::vector<Cost> find;
    std::vector<Cost> list;
    size_t listed = 0;
    for (int r = -1; r < rounds; ++r) {
        bool ok = true;
        const Cost findCost = Measure([&] { ok = Run({"find", "-L", tree}); });
        yx::cmn::yxcStringList paths;
        const Cost listCost =
            Measure([&] { yx::cmn::yxcDirUtil::GetFileList(paths, tree, "*", true, true); });
        listed = static_cast<size_t>(paths.GetCount());
        if (!ok) {
            std::fprintf(stderr, "find failed\n");
            return 1;
        }
        if (r >= 0) {
            find.push_back(findCost);
            list.push_back(listCost);
        }
    }
    std::printf("GetFileList listed %zu paths (expected %d)\n", listed, g_Folders * (kFiles + 1));
    Report("GetFileList(tree, \"*\", folders, recursive)", list, "find -L tree >/dev/null", find, 1.5);

    // Deleting: each round deletes two fresh copies, one with each tool, in alternating order.
    std::vector<Cost> rm;
    std::vector<Cost> del;
    bool allGone = true;
    for (int r = 0; r < rounds; ++r) {
        const std::string a = base + "/rm";
        const std::string b = base + "/del";
        if (!MakeTree(a) || !MakeTree(b) || !Run({"find", a, b, "-maxdepth", "0"})) {
            std::fprintf(stderr, "cannot build the trees to delete\n");
            return 1;
        }
        // Reading both trees once puts their folders in the cache like the listing above.
        Run({"find", a, b});
        bool deleted = false;
        bool removed = false;
        auto runRm = [&] { rm.push_back(Measure([&] { removed = Run({"rm", "-rf", a}); })); };
        auto runDel = [&] { del.push_back(Measure([&] { deleted = yx::cmn::yxcDirUtil::Delete(b); })); };
        if (r % 2 == 0) {
            runRm();
            runDel();
        } else {
            runDel();
            runRm();
        }
        struct stat st {};
        allGone =
            allGone && deleted && removed && ::lstat(a.c_str(), &st) != 0 && ::lstat(b.c_str(), &st) != 0;
    }
    std::printf("Delete removed every tree: %s\n", allGone ? "yes" : "NO");
    Report("yxcDirUtil::Delete(tree)", del, "rm -rf tree", rm, 1.3);

    const bool cleaned = yx::cmn::yxcDirUtil::Delete(base);
    return allGone && cleaned && listed == static_cast<size_t>(g_Folders * (kFiles + 1)) ? 0 : 1;
}
