// The running program's own paths in the conditions that trouble them: its file deleted, moved
// or replaced while it runs, and started under a name that is not its file's.
#include "yxTestRunTool.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string kProbe = YX_MODULE_PATH_PROBE;

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX] = {};
    return ::realpath(path.c_str(), buffer) == nullptr ? std::string() : std::string(buffer);
}

// A copy of the probe at path, executable.
void PlaceProbe(const std::string& path)
{
    ASSERT_TRUE(yxtest::CopyFile(kProbe, path));
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

struct yxsProbeAnswer {
    std::string main;
    std::string current;
};

// Runs a probe through program with args; the answer is empty when it does not answer.
yxsProbeAnswer Ask(const std::string& program, const std::vector<std::string>& args)
{
    const yxsToolRun run = yxfRunTool(program, args);
    EXPECT_EQ(run.status, 0) << run.err;
    yxsProbeAnswer answer;
    const std::string mainKey = "main=";
    const std::string currentKey = "\ncurrent=";
    const size_t current = run.out.find(currentKey);
    if (run.out.compare(0, mainKey.size(), mainKey) != 0 || current == std::string::npos || run.out.empty() ||
        run.out.back() != '\n') {
        ADD_FAILURE() << "unexpected output: " << run.out;
        return answer;
    }
    answer.main = run.out.substr(mainKey.size(), current - mainKey.size());
    const size_t from = current + currentKey.size();
    answer.current = run.out.substr(from, run.out.size() - 1 - from);
    return answer;
}

// The dynamic loader this program was started with (the probe's is the same).
std::string Loader()
{
    Dl_info info{};
    const void* base = reinterpret_cast<const void*>(::getauxval(AT_BASE));
    return base != nullptr && ::dladdr(base, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

} // namespace

// What the probe does to its own file before it asks; names are in its folder.
struct MainCase {
    const char* what;
    const char* program;
    std::vector<std::string> actions; // "unlink" NAME, "rename" FROM TO, "write" NAME
    const char* expected;             // a name in the folder, or "" for no path at all
};

TEST(MainModulePath, NamesTheRunningFileOrNothing)
{
    const MainCase cases[] = {
        {"untouched", "prog", {}, "prog"},
        {"deleted", "prog", {"unlink", "prog"}, ""},
        // The kernel gives a deleted file's old path with " (deleted)" after it; anyone who may
        // write to the folder can make a file of that name.
        {"deleted, then a file of the old name with the suffix made",
         "prog",
         {"unlink", "prog", "write", "prog (deleted)"},
         ""},
        {"renamed over, as a package upgrade does",
         "prog",
         {"write", "prog.new", "rename", "prog.new", "prog"},
         ""},
        {"moved within its folder", "prog", {"rename", "prog", "moved"}, "moved"},
        {"a file whose own name ends in the suffix", "prog (deleted)", {}, "prog (deleted)"},
    };
    for (const MainCase& c : cases) {
        SCOPED_TRACE(c.what);
        yxtest::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string folder = RealPath(dir.Path());
        ASSERT_NO_FATAL_FAILURE(PlaceProbe(folder + "/" + c.program));
        std::vector<std::string> args;
        for (const std::string& a : c.actions) {
            args.push_back(a == "unlink" || a == "rename" || a == "write" ? a : folder + "/" + a);
        }
        const yxsProbeAnswer answer = Ask(folder + "/" + c.program, args);
        const std::string expected = *c.expected == '\0' ? "" : folder + "/" + c.expected;
        EXPECT_EQ(answer.main, expected);
        // The probe links the library statically: its code is in the main program.
        EXPECT_EQ(answer.current, expected);
    }
}

// Started under a name that is not its file's: the running file answers, not argv[0].
TEST(CurrentModulePath, MainProgramIsTheRunningFileWhateverItsStartName)
{
    yxtest::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string folder = RealPath(dir.Path());
    ASSERT_EQ(::mkdir((folder + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/work").c_str(), 0755), 0);
    const std::string program = folder + "/bin/prog";
    ASSERT_NO_FATAL_FAILURE(PlaceProbe(program));

    {
        SCOPED_TRACE("exec -a /bin/true");
        const yxsProbeAnswer answer = Ask("/bin/bash", {"-c", "exec -a /bin/true \"$0\"", program});
        EXPECT_EQ(answer.current, program);
        EXPECT_EQ(answer.main, program);
    }
    {
        // Found on PATH, so argv[0] is the bare name, which in the current folder means another file.
        SCOPED_TRACE("PATH search from a folder holding another file of the same name");
        ASSERT_TRUE(yxtest::WriteText(folder + "/work/prog", "#!/bin/sh\nexit 0\n"));
        ASSERT_EQ(::chmod((folder + "/work/prog").c_str(), 0755), 0);
        const yxsProbeAnswer answer = Ask("/bin/sh", {"-c", "cd \"$1\" && PATH=\"$2\" && exec prog", "sh",
                                                      folder + "/work", folder + "/bin"});
        EXPECT_EQ(answer.current, program);
        EXPECT_EQ(answer.main, program);
    }
    {
        // Here the running executable is the loader, and the program an image it opened.
        SCOPED_TRACE("started by the dynamic loader");
        const std::string loader = Loader();
        ASSERT_FALSE(loader.empty());
        const yxsProbeAnswer answer = Ask(loader, {program});
        EXPECT_EQ(answer.current, program);
        EXPECT_EQ(answer.main, RealPath(loader));
    }
}
