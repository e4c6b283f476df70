// kelinfo check against the sandbox helper: a sandbox product folder in each state the helper
// refuses, the check's verdict and cause, and the helper's own answer to the genuine client in
// that very state. The check runs first, and must leave the folder exactly as it found it.
#include "helperTestSupport.h"
#include "kelDefine.h"
#include "yxTestHostileNames.h"
#include "yxTestJson.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace helpertest;
namespace fs = std::filesystem;

namespace {

// What a check run printed and returned.
struct CheckRun {
    int status = -1;
    std::string output;
};

CheckRun RunCheck(const std::vector<std::string>& extra = {}, uid_t asUid = 0)
{
    std::vector<std::string> argv = {KELINFO_SANDBOX, "check"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Process tool;
    CheckRun run;
    if (tool.Start(argv, asUid)) {
        run.output = tool.Rest(60000);
        run.status = tool.Wait();
    }
    return run;
}

// Everything lstat says of every entry below the product folder that the check could change.
using Snapshot = std::map<std::string, std::tuple<mode_t, uid_t, off_t, long, long, ino_t>>;

Snapshot Take(const std::string& root)
{
    Snapshot snap;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
         it.increment(error)) {
        struct stat st {};
        if (lstat(it->path().c_str(), &st) == 0) {
            snap[it->path().string()] = {st.st_mode,        st.st_uid,          st.st_size,
                                         st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ino};
        }
    }
    return snap;
}

bool Replace(const std::string& path, const std::string& bytes)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return !bytes.empty() && static_cast<bool>(out << bytes);
}

// One state of the product folder and how the check must name it.
struct State {
    const char* name;
    const char* module;         // the module the folder gets
    std::function<bool()> make; // changes the freshly built folder; false: could not
    const char* failedLine;     // the check that must fail
    std::string cause;          // and a phrase of its reason
    bool helperRuns = true;     // false: nothing listens at the socket
};

class InfoCheck : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(geteuid(), 0u) << "the check and the helper run as root"; }

    // Builds the folder in state and starts the helper (unless the state has none), runs the
    // check, then asks the helper with the genuine client. Returns the check's run; served
    // tells whether the helper answered the client. The helper lives as long as helper does.
    CheckRun InState(const State& state, Process& helper, bool& served)
    {
        CheckRun run;
        served = false;
        EXPECT_TRUE(BuildSandbox(state.module, KELDEMO_UNINST, ZQCF_PATH)) << state.name;
        EXPECT_TRUE(state.make()) << state.name;
        if (state.helperRuns) {
            EXPECT_TRUE(StartHelper(helper)) << state.name;
        } else {
            std::error_code ignored;
            fs::remove(Paths::Socket(), ignored);
        }
        const Snapshot before = Take(Paths::Product());
        run = RunCheck();
        EXPECT_EQ(Take(Paths::Product()), before) << state.name << ": the check changed the product folder";
        const ClientResult client = RunClient("r", 30000);
        served = client.status == 0;
        return run;
    }
};

bool Nothing()
{
    return true;
}

// What the text says of each check and of the verdict: its lines, notes and running helpers left
// out.
std::string Verdicts(const std::string& output)
{
    std::istringstream in(output);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    ", 0) != 0 && line.rfind("running helper: ", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

// The same, as --json says it, read with a real parser.
const char kJsonVerdicts[] =
    "''.join(c['name'] + ': ' + c['result'] + ('' if c['result'] == 'ok' else ': ' + "
    "c['reason']) + '\\n' for c in o['checks']) + 'verdict: ' + "
    "o['verdict']['sentence']";

// What --json says of the running helpers: "pid holds replaced" per helper.
const char kJsonHelpers[] = "'\\n'.join('%d %s %s' % (h['pid'], h['holds_module'], h['module_replaced']) "
                            "for h in o['running_helpers'])";

TEST_F(InfoCheck, GenuineProductPassesAndIsServed)
{
    const State genuine = {"genuine", ZQCF_PATH, Nothing, "", ""};
    bool served = false;
    Process helper;
    const CheckRun run = InState(genuine, helper, served);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(served);
    EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
    for (const char* line :
         {"trusted owners: ok", "module: ok", "information file: ok", "uninstaller: ok", "service: ok"}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
    // The certificates' dates and both hashes are shown, and the hashes agree.
    EXPECT_NE(run.output.find("valid from "), std::string::npos) << run.output;
    const std::string hash = "SHA-256 ";
    const size_t recorded = run.output.find("recorded " + hash);
    const size_t actual = run.output.find("actual " + hash);
    ASSERT_NE(recorded, std::string::npos) << run.output;
    ASSERT_NE(actual, std::string::npos) << run.output;
    const std::string recordedHash = run.output.substr(recorded + 9 + hash.size(), 64);
    EXPECT_EQ(run.output.substr(run.output.find_first_not_of(' ', actual + 7 + hash.size()), 64),
              recordedHash);

    // Quiet: nothing at all for a product the helper serves.
    const CheckRun quiet = RunCheck({"--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");
}

TEST_F(InfoCheck, EachRefusedStateFailsWithItsCauseAndTheHelperRefusesToo)
{
    const std::string kel = Paths::Product() + keltest::UninstTopFolder();
    const State states[] = {
        {"group-writable folder", ZQCF_PATH, [&] { return chmod(kel.c_str(), 0775) == 0; }, "trusted owners",
         keltest::UninstTopFolder() + " (owner uid 0, mode 0775): is writable by group or others"},
        {"unsigned module", ZQCF_UNSIGNED_PATH, Nothing, "module", keltest::kModuleFile + ": not signed"},
        {"module of another team", ZQCF_OTHERTEAM_PATH, Nothing, "module",
         "does not meet the requirement of the vendor's team " KEL_TEAM_ID_TEXT},
        {"information file is a FIFO", ZQCF_PATH,
         [] {
             std::error_code ignored;
             fs::remove(Paths::InfoFile(), ignored);
             return mkfifo(Paths::InfoFile().c_str(), 0644) == 0;
         },
         "information file", "it is a FIFO, not a regular file"},
        {"information file too large", ZQCF_PATH,
         [] { return truncate(Paths::InfoFile().c_str(), off_t{kel::cmn::kelINFO_FILE_MAX} + 1) == 0; },
         "information file", "more than the bound of"},
        {"information file nested too deeply", ZQCF_PATH,
         [] {
             std::string deep;
             for (uint32_t i = 0; i <= kel::cmn::kelINFO_NESTING_MAX; ++i) {
                 deep += "<a>";
             }
             return Replace(Paths::InfoFile(), EncryptInfo("<policy>" + deep + "</policy>"));
         },
         "information file", "nest more than"},
        {"information file does not decrypt", ZQCF_PATH,
         [] { return Replace(Paths::InfoFile(), std::string(64, 'x')); }, "information file",
         "does not decrypt"},
        {"changed uninstaller", ZQCF_PATH, [] { return AlterFile(Paths::Uninstaller()); }, "uninstaller",
         "is not the recorded"},
        {"missing uninstaller", ZQCF_PATH, [] { return unlink(Paths::Uninstaller().c_str()) == 0; },
         "uninstaller", "does not exist"},
        {"no socket", ZQCF_PATH, Nothing, "service", "nothing accepts a connection", false},
    };
    for (const State& state : states) {
        bool served = true;
        Process helper;
        const CheckRun run = InState(state, helper, served);
        EXPECT_EQ(run.status, 1) << state.name << "\n" << run.output;
        EXPECT_FALSE(served) << state.name << ": the helper served what the check refuses";
        const std::string line = std::string(state.failedLine) + ": FAILED: ";
        const size_t at = run.output.find(line);
        ASSERT_NE(at, std::string::npos) << state.name << "\n" << run.output;
        const std::string failed = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_NE(failed.find(state.cause), std::string::npos) << state.name << "\n" << run.output;
    }
}

// --json carries each check's result and reason and the verdict as the text does, for a genuine
// product and a failing one. A helper that served holds the module it loaded then, and the check
// names it, also once root has put another team's module in its place: that helper still holds
// the genuine one, while a freshly started helper would refuse.
TEST_F(InfoCheck, JsonAndRunningHelperSayWhatTheTextSays)
{
    const State genuine = {"genuine", ZQCF_PATH, Nothing, "", ""};
    bool served = false;
    Process helper;
    const CheckRun before = InState(genuine, helper, served);
    ASSERT_TRUE(served) << before.output;

    const auto compare = [&](int status, bool replaced) {
        const CheckRun text = RunCheck();
        const CheckRun json = RunCheck({"--json"});
        EXPECT_EQ(text.status, status) << text.output;
        EXPECT_EQ(json.status, status) << json.output;
        const yxsToolRun verdicts = yxfPythonJson(json.output, kJsonVerdicts);
        ASSERT_EQ(verdicts.status, 0) << json.output << verdicts.err;
        EXPECT_EQ(verdicts.out, Verdicts(text.output)) << text.output;
        const yxsToolRun helpers = yxfPythonJson(json.output, kJsonHelpers);
        ASSERT_EQ(helpers.status, 0) << json.output << helpers.err;
        EXPECT_EQ(helpers.out,
                  std::to_string(helper.Pid()) + " True " + (replaced ? "True" : "False") + "\n");
        const std::string line = "running helper: pid " + std::to_string(helper.Pid()) + ", started ";
        const size_t at = text.output.find(line);
        ASSERT_NE(at, std::string::npos) << text.output;
        const std::string said = text.output.substr(at, text.output.find('\n', at) - at);
        EXPECT_NE(said.find(": it holds the module that it verified and loaded earlier"), std::string::npos)
            << said;
        EXPECT_EQ(said.find("no longer the file at the module's path") != std::string::npos, replaced)
            << said;
        EXPECT_NE(said.find("the verdict is what a freshly started helper would decide"), std::string::npos)
            << said;
    };
    compare(0, false);

    const std::string next = Paths::Module() + ".next";
    fs::copy_file(ZQCF_OTHERTEAM_PATH, next);
    ASSERT_EQ(chmod(next.c_str(), 0755), 0);
    ASSERT_EQ(rename(next.c_str(), Paths::Module().c_str()), 0);
    compare(1, true);
    const CheckRun after = RunCheck();
    EXPECT_NE(after.output.find("module: FAILED: "), std::string::npos) << after.output;
}

// A module signed with a certificate whose names carry terminal controls (a title-setting
// sequence, BEL, the one-byte CSI U+009B): the check prints its team and certificate escaped.
TEST_F(InfoCheck, TheModulesTeamAndCertificatesArePrintedEscaped)
{
    ASSERT_TRUE(BuildSandbox(ZQCF_PATH, KELDEMO_UNINST));
    const std::string dir = FreshDir();
    const std::string shown = yxtest::kHostileNameShown;
    ASSERT_TRUE(yxtest::MakeNamedSigner("openssl", dir, yxtest::kHostileName));
    const std::string key = dir + "/leaf.key";
    const std::string cert = dir + "/leaf.pem";
    const yxsToolRun resigned =
        yxfRunTool(KELCODESIGN, {"sign", "--force", "--key", key, "--chain", cert, "--identifier", "m",
                                 "--requirement", "identifier \"m\"", Paths::Module()});
    ASSERT_EQ(resigned.status, 0) << resigned.err;

    for (const bool json : {false, true}) {
        const CheckRun run = RunCheck(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_FALSE(yxtest::HoldsRawControl(run.output)) << run.output;
        // The module's notes, as the text prints them and as JSON carries them.
        const yxsToolRun notes = yxfPythonJson(run.output, "'\\n'.join(o['checks'][1]['notes'])");
        const std::string said = json ? notes.out : run.output;
        EXPECT_NE(said.find("signed by team " + shown + ","), std::string::npos) << said;
        EXPECT_NE(said.find("certificate CN = \"" + shown + "\", OU = \"" + shown + "\""), std::string::npos)
            << said;
    }
}

// A verified module that cannot be initialised: the helper deletes it (its own rule), the check
// only says so and leaves it where it is.
TEST_F(InfoCheck, ModuleThatFailsToLoadIsReportedAndNotDeleted)
{
    const State initFails = {"module fails to initialise", ZQCF_INITFAIL_PATH, Nothing, "module", ""};
    bool served = true;
    ASSERT_TRUE(BuildSandbox(ZQCF_INITFAIL_PATH, KELDEMO_UNINST, ZQCF_PATH));
    const CheckRun first = RunCheck();
    EXPECT_EQ(first.status, 1) << first.output;
    EXPECT_NE(first.output.find("module: FAILED: "), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("its initialisation fails with code"), std::string::npos) << first.output;
    EXPECT_TRUE(fs::exists(Paths::Module()));

    Process helper;
    const CheckRun run = InState(initFails, helper, served);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(served);
    EXPECT_FALSE(fs::exists(Paths::Module())) << "the helper itself removes a module that does not load";
}

TEST_F(InfoCheck, QuietPrintsOnlyFailuresAndUsageAndPrivilegeGiveTwo)
{
    ASSERT_TRUE(BuildSandbox(ZQCF_PATH, KELDEMO_UNINST));
    ASSERT_TRUE(AlterFile(Paths::Uninstaller()));
    std::error_code ignored;
    fs::remove(Paths::Socket(), ignored);
    const CheckRun quiet = RunCheck({"--quiet"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.output.find(": ok"), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.output.find("    "), std::string::npos) << quiet.output; // no notes
    EXPECT_NE(quiet.output.find("uninstaller: FAILED: "), std::string::npos) << quiet.output;
    EXPECT_NE(quiet.output.find("service: FAILED: "), std::string::npos) << quiet.output;

    // --product names the folder; the default is the one the tool was built for.
    const std::string moved = FreshDir() + "/Elsewhere/";
    ASSERT_TRUE(BuildProduct(moved, ZQCF_PATH, KELDEMO_UNINST));
    const CheckRun elsewhere = RunCheck({"--product", moved, "--quiet"});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_EQ(elsewhere.output.find("uninstaller: FAILED"), std::string::npos) << elsewhere.output;
    EXPECT_NE(elsewhere.output.find("service: FAILED"), std::string::npos) << elsewhere.output;

    EXPECT_EQ(RunCheck({"extra"}).status, 2);
    EXPECT_EQ(RunCheck({"--product"}).status, 2);
    EXPECT_EQ(RunCheck({"--product", ""}).status, 2);
    EXPECT_EQ(RunCheck({"--list"}).status, 2);
    constexpr uid_t kNobody = 64000;
    const CheckRun unprivileged = RunCheck({}, kNobody);
    EXPECT_EQ(unprivileged.status, 2);
}

} // namespace
