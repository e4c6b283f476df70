// The signing tool as people and the build use it: sign, show, verify, and its exit statuses.
#include "codesign_fixture.h"

#include <sys/wait.h>

#include <cerrno>

using namespace yx::plat;

namespace {

// status stays −1 when the pipe, fork or wait fails or the tool does not exit normally, for
// example when a signal kills it.
struct Result {
    int status = -1;
    std::string output; // stdout and stderr
};

// Runs the tool in a child with stdout and stderr sharing one pipe, reads everything until EOF,
// then reaps the child.
Result RunTool(const std::vector<std::string>& args)
{
    Result result;
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the tool; only the descriptors dup2 made,
    // which do not carry the flag, survive execv.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        std::vector<char*> argv;
        std::vector<std::string> all{YX_TEST_SIGNTOOL};
        all.insert(all.end(), args.begin(), args.end());
        for (std::string& a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // This is reached only if execv fails. _exit skips the parent's atexit handlers and stdio
        // flushing, and 127 differs from the statuses 0, 1 and 2 the tests expect.
        _exit(127);
    }
    // Without closing the parent's write end, read would never see EOF.
    close(fds[1]);
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // When fork failed, pid is −1 and there is no child to wait for.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

// The key and chain files are named after the identity inside the PKI directory.
std::vector<std::string> SignArgs(const std::string& identity, const std::string& file)
{
    const std::string pki = YX_TEST_PKI_DIR;
    return {"sign", "--key", pki + "/" + identity + ".key", "--chain", pki + "/" + identity + ".chain.pem",
            "--identifier", cstest::kIdentifier, file};
}

class ToolTest : public cstest::TempDirTest {};

} // namespace

TEST_F(ToolTest, SignShowVerify)
{
    const std::string file = Path("prog");
    cstest::WriteBytes(file, {'p', 'r', 'o', 'g'});
    ASSERT_EQ(RunTool(SignArgs("vendor", file)).status, 0);

    const Result show = RunTool({"show", file});
    EXPECT_EQ(show.status, 0);
    // show prints exactly three lines, and its requirement is the default one built from the
    // identifier and team.
    EXPECT_EQ(show.output, "identifier: " + cstest::kIdentifier + "\nteamid: " + cstest::kTeam +
                               "\nrequirements: " + yxfDefaultRequirement(cstest::kIdentifier, cstest::kTeam) + "\n");

    EXPECT_EQ(RunTool({"verify", file}).status, 0);
    EXPECT_EQ(RunTool({"verify", "--requirement", cstest::VendorRequirement(), file}).status, 0);
    // A requirement naming another team fails with status 1 and names RequirementFailed in the
    // output.
    const Result other = RunTool({"verify", "--requirement", "certificate leaf[subject.OU] = OTHERTEAM9", file});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.output.find("RequirementFailed"), std::string::npos) << other.output;
    EXPECT_EQ(RunTool({"verify", "--requirement", "anchor apple", file}).status, 1);

    // Signing an already signed file fails unless --force is given, which goes right after the
    // subcommand.
    EXPECT_EQ(RunTool(SignArgs("vendor", file)).status, 1); // already signed
    std::vector<std::string> force = SignArgs("otherteam", file);
    force.insert(force.begin() + 1, "--force");
    EXPECT_EQ(RunTool(force).status, 0);
    // After the forced re-sign with the other team, the vendor requirement no longer holds.
    EXPECT_EQ(RunTool({"verify", "--requirement", cstest::VendorRequirement(), file}).status, 1);
    EXPECT_EQ(RunTool({"verify", file}).status, 0); // its own designated requirement names its team
}

// What the tool writes, read back with the openssl command: the directory is the current layout
// and records exactly the original length.
TEST_F(ToolTest, SignedDirectoryRecordsTheSignedLength)
{
    const std::string file = Path("prog");
    // 70001 bytes is an uneven length, so an exact length check below would catch any rounding.
    const std::vector<uint8_t> original(70001, 0x5a);
    cstest::WriteBytes(file, original);
    ASSERT_EQ(RunTool(SignArgs("vendor", file)).status, 0);
    const std::vector<uint8_t> signedFile = cstest::ReadBytes(file);
    ASSERT_GT(signedFile.size(), original.size() + 32);
    // The test assumes this layout: the original bytes, then a DER CMS block, then a 32-byte
    // trailer. The block is the part between them.
    const std::vector<uint8_t> block(signedFile.begin() + static_cast<std::ptrdiff_t>(original.size()),
                                     signedFile.end() - 32);
    cstest::WriteBytes(file + ".block", block);
    // -noverify skips the certificate checks, so this only extracts the signed content into .cd.
    ASSERT_TRUE(cstest::Run({YX_TEST_OPENSSL, "cms", "-verify", "-noverify", "-binary", "-inform", "DER", "-in",
                             file + ".block", "-out", file + ".cd"}));
    const std::vector<uint8_t> cd = cstest::ReadBytes(file + ".cd");
    ASSERT_GE(cd.size(), 16u);
    // The checks are the magic at bytes 0 to 3, version 2 at byte 4, and bytes 8 to 15 holding the
    // length as a big-endian 64-bit value (70001 is 0x11171).
    EXPECT_EQ(std::string(cd.begin(), cd.begin() + 4), "YXCD");
    EXPECT_EQ(cd[4], 2);
    std::vector<uint8_t> length;
    cstest::PutBigEndian(length, original.size(), 8);
    EXPECT_EQ(std::vector<uint8_t>(cd.begin() + 8, cd.begin() + 16), length);
    EXPECT_EQ(RunTool({"verify", "--requirement", cstest::VendorRequirement(), file}).status, 0);
}

TEST_F(ToolTest, FailuresAndUsage)
{
    const std::string unsignedFile = Path("plain");
    cstest::WriteBytes(unsignedFile, {1, 2, 3});
    const Result verify = RunTool({"verify", unsignedFile});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.output.find("NoSignature"), std::string::npos) << verify.output;
    EXPECT_EQ(RunTool({"show", unsignedFile}).status, 1);

    const std::string rogue = Path("rogue");
    cstest::WriteBytes(rogue, {1, 2, 3});
    ASSERT_EQ(RunTool(SignArgs("rogue", rogue)).status, 0);
    // Signing with the rogue identity works, but verify rejects the result.
    EXPECT_EQ(RunTool({"verify", rogue}).status, 1);

    // Each case must end with status 2: no arguments, an unknown command, a missing or extra
    // operand, an option without its value, an unknown option, a missing --key and a repeated
    // --key.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"frobnicate", unsignedFile},
        {"show"},
        {"show", unsignedFile, unsignedFile},
        {"verify", "--requirement"},
        {"verify", "--bogus", unsignedFile},
        {"sign", "--chain", "c", "--identifier", "i", unsignedFile},
        {"sign", "--key", "k", "--key", "k", "--chain", "c", "--identifier", "i", unsignedFile},
    };
    for (const auto& args : usage)
        EXPECT_EQ(RunTool(args).status, 2) << (args.empty() ? "(none)" : args[0]);
    // None of the failed calls changed the unsigned file.
    EXPECT_EQ(cstest::ReadBytes(unsignedFile), (std::vector<uint8_t>{1, 2, 3}));
}
