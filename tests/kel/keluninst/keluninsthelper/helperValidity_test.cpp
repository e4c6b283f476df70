// The helper and the validity dates of code-signing certificates: a product signed with a chain
// that has expired, or is not valid yet, is served as any other, and so is the genuine product
// when the helper's clock is decades ahead.
#include "helperTestSupport.h"
#include "yxTestRedatedChain.h"
#include "yxTestRunTool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace helpertest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kReplyTrue = "reply: {\"reply\": true}";

// A copy of file in a fresh folder, signed with the identity's key and the given chain.
std::string Resigned(const std::string& file, const std::string& identifier, const std::string& chain)
{
    const std::string copy = FreshDir() + "/" + fs::path(file).filename().string();
    fs::copy_file(file, copy);
    const yxsToolRun run =
        yxfRunTool(KELCODESIGN, {"sign", "--force", "--key", std::string(KEL_PKI_DIR) + "/vendor.key",
                                 "--chain", chain, "--identifier", identifier, copy});
    EXPECT_EQ(run.status, 0) << run.err;
    return copy;
}

// libfaketime, as Debian's faketime package installs it; preloaded directly (rather than through
// the faketime command, which forks) so that the helper keeps the pid the test watches.
constexpr const char* kFaketimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

class HelperValidity : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(geteuid(), 0u) << "the helper must run as root"; }

    // Client (which is also the installed uninstaller) and module signed with a chain of the
    // given dates; one request; served and run once.
    void ExpectServedWith(yxtest::yxsValidity leaf, yxtest::yxsValidity ca)
    {
        const std::string chain = FreshDir() + "/chain.pem";
        ASSERT_TRUE(yxtest::WriteRedatedChain(KEL_PKI_DIR, "vendor", leaf, ca, chain));
        const std::string client = Resigned(KELDEMO_UNINST, KEL_UNINST_ID_TEXT, chain);
        const std::string module = Resigned(ZQCF_RECORDING_PATH, ZQCF_IDENTIFIER_TEXT, chain);
        // The copies really carry the re-dated chain: asked to consider the dates, verify refuses.
        const yxsToolRun asked = yxfRunTool(KELCODESIGN, {"verify", "--consider-expiration", client});
        EXPECT_EQ(asked.status, 1) << asked.out;

        ASSERT_TRUE(BuildSandbox(module, client));
        Process helper;
        ASSERT_TRUE(StartHelper(helper));
        const ClientResult r = RunClient("r", 10000, client);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, std::string(kReplyTrue) + "\n");
        EXPECT_EQ(RecordLines().size(), 1u);
        EXPECT_TRUE(helper.Alive());
    }
};

TEST_F(HelperValidity, ProductSignedWithAnExpiredChainIsServed)
{
    ExpectServedWith(yxtest::yxEXPIRED, yxtest::yxEXPIRED);
}

TEST_F(HelperValidity, ProductSignedWithAChainNotYetValidIsServed)
{
    ExpectServedWith(yxtest::yxNOT_YET, yxtest::yxCURRENT);
}

// The build's own signed client and module, the helper's clock 30 years ahead: long after the
// development chain (10 years) has expired.
TEST_F(HelperValidity, ThirtyYearsAheadTheGenuineClientIsServed)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP()
        << "libfaketime preloaded into a sanitizer build stalls it at start; the release build runs this";
#endif
#endif
    if (access(kFaketimeLib, R_OK) != 0) {
        GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
    }
    // libfaketime comes before the sanitizer runtime in the preload list.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    const std::vector<std::string> launcher = {"/usr/bin/env", std::string("LD_PRELOAD=") + kFaketimeLib,
                                               "FAKETIME=+30y", "DONT_FAKE_MONOTONIC=1",
                                               "ASAN_OPTIONS=" + asan};

    // The wrapper moves the clock of what it runs: there, the build's chain has expired.
    std::vector<std::string> dateArgs(launcher.begin() + 1, launcher.end());
    dateArgs.insert(dateArgs.end(), {"/bin/date", "+%Y"});
    const yxsToolRun date = yxfRunTool(launcher[0], dateArgs);
    ASSERT_EQ(date.status, 0) << date.err;
    const time_t now = std::time(nullptr);
    struct tm tm {};
    gmtime_r(&now, &tm);
    if (std::atoi(date.out.c_str()) < tm.tm_year + 1900 + 29) {
        GTEST_SKIP() << "faketime does not move the clock here: " << date.out;
    }
    std::vector<std::string> verifyArgs(launcher.begin() + 1, launcher.end());
    verifyArgs.insert(verifyArgs.end(), {KELCODESIGN, "verify", "--consider-expiration", KELDEMO_UNINST});
    const yxsToolRun expired = yxfRunTool(launcher[0], verifyArgs);
    EXPECT_EQ(expired.status, 1);
    EXPECT_NE(expired.err.find(" expired on "), std::string::npos) << expired.err;

    ASSERT_TRUE(BuildSandbox(ZQCF_RECORDING_PATH, KELDEMO_UNINST));
    Process helper;
    ASSERT_TRUE(StartHelper(helper, launcher));
    const ClientResult r = RunClient("r");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string(kReplyTrue) + "\n");
    const std::vector<std::string> record = RecordLines();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find(" uid=0 euid=0 user=root "), std::string::npos) << record[0];
    // The module was loaded and used by the helper under the moved clock.
    EXPECT_FALSE(ModuleCalls(helper.Pid()).empty());
    EXPECT_TRUE(helper.Alive());
}

} // namespace
