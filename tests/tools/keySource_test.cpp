// Where the signer's key comes from: a key in a PKCS#11 token (SoftHSM2 through OpenSSL's
// pkcs11 engine), and an encrypted key file with its pass phrase from each --passin source.
// Nothing ever prompts: the tool runs with standard input on /dev/null or a pipe.
#include "codesign_fixture.h"
#include "yxTestRunTool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace yx::plat;

namespace {

// Folder holding the vendor's key, the vendor chain and another team's chain used below; the value
// comes from the build.
const std::string kPki = YX_TEST_PKI_DIR;
// Fixed install paths of SoftHSM2's module and utility and of OpenSSL's pkcs11 engine; the token
// test skips itself when any of them is missing rather than failing.
constexpr const char* kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";
constexpr const char* kSoftHsmUtil = "/usr/bin/softhsm2-util";
constexpr const char* kPkcs11Engine = "/usr/lib/x86_64-linux-gnu/engines-3/pkcs11.so";

yxsToolRun RunTool(const std::vector<std::string>& args)
{
    return yxfRunTool(KELCODESIGN, args);
}

// Builds "sign --key KEY --chain vendor.chain.pem --identifier ID", then any extra options, and
// the target file last, so extras such as --passin always come before the file operand.
std::vector<std::string> SignWith(const std::string& key, const std::string& file,
                                  const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {
        "sign", "--key", key, "--chain", kPki + "/vendor.chain.pem", "--identifier", cstest::kIdentifier};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(file);
    return args;
}

class KeySourceTest : public cstest::SigningTest {
protected:
    // Writes four bytes, "key" plus the length of the name, so each sample differs: "by-uri" ends
    // in 6, "refused" in 7. An untouched sample is therefore exactly 4 bytes long, which the
    // refusal loop relies on.
    std::string Sample(const std::string& name)
    {
        const std::string file = PathOf(name);
        yxtest::WriteBytes(file, {'k', 'e', 'y', static_cast<uint8_t>(name.size())});
        return file;
    }
    // Passes only when the file's signature checks as Ok against the vendor requirement, so a zero
    // exit status alone is not taken as proof of signing.
    void ExpectValid(const std::string& file)
    {
        EXPECT_EQ(cstest::Check(file, cstest::VendorRequirement()), yxeSignStatus::Ok) << file;
    }
};

TEST_F(KeySourceTest, KeyInAPkcs11Token)
{
    if (access(kSoftHsmModule, R_OK) != 0 || access(kSoftHsmUtil, X_OK) != 0) {
        GTEST_SKIP() << "SoftHSM2 is not installed (Debian package softhsm2)";
    }
    if (access(kPkcs11Engine, R_OK) != 0) {
        GTEST_SKIP() << "OpenSSL's pkcs11 engine is not installed (Debian package libengine-pkcs11-openssl)";
    }
    // A token of our own, in this test's folder, holding the vendor's key.
    const std::string conf = PathOf("softhsm2.conf");
    // The token store must exist before softhsm2-util runs; the config written next points
    // SoftHSM2 at it so the test never touches a system token.
    ASSERT_EQ(mkdir(PathOf("tokens").c_str(), 0700), 0);
    yxtest::WriteText(conf, "directories.tokendir = " + PathOf("tokens") +
                                "\nobjectstore.backend = file\nlog.level = ERROR\n");
    // Set in this process so that both softhsm2-util and the signing tool, started as children,
    // inherit it.
    ASSERT_EQ(setenv("SOFTHSM2_CONF", conf.c_str(), 1), 0);
    // Under the leak checker, the engine's own allocations at exit are not ours.
    const char* lsan = getenv("LSAN_OPTIONS");
    // Appends to any existing options with a ':' separator only when they are non-empty: "a=1"
    // becomes "a=1:fast_unwind_on_malloc=0:suppressions=...", while an unset or empty value yields
    // just the new options.
    const std::string suppress = std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") +
                                 "fast_unwind_on_malloc=0:suppressions=" + YX_TEST_SOURCE_DIR +
                                 "/pkcs11_lsan.supp";
    ASSERT_EQ(setenv("LSAN_OPTIONS", suppress.c_str(), 1), 0);
    // Creates a token labelled kelsign in the first free slot, with user PIN 4711 and
    // security-officer PIN 8642.
    const yxsToolRun init = yxfRunTool(
        kSoftHsmUtil, {"--init-token", "--free", "--label", "kelsign", "--pin", "4711", "--so-pin", "8642"});
    ASSERT_EQ(init.status, 0) << init.err;
    // Imports the vendor's private key as object "release"; the URI below finds it by the token
    // and object labels.
    const yxsToolRun import =
        yxfRunTool(kSoftHsmUtil, {"--import", kPki + "/vendor.key", "--token", "kelsign", "--label",
                                  "release", "--id", "0a", "--pin", "4711"});
    ASSERT_EQ(import.status, 0) << import.err << import.out;

    // The module path travels in the URI's query, so the tool loads SoftHSM2 itself; the PIN is
    // given separately in each case.
    const std::string uri =
        "pkcs11:token=kelsign;object=release;type=private?module-path=" + std::string(kSoftHsmModule);
    const std::string byPassin = Sample("by-passin");
    const yxsToolRun signed1 = RunTool(SignWith(uri, byPassin, {"--passin", "pass:4711"}));
    ASSERT_EQ(signed1.status, 0) << signed1.err;
    ExpectValid(byPassin);

    // The PIN from the URI's pin-source.
    yxtest::WriteText(PathOf("pin"), "4711\n");
    const std::string byUri = Sample("by-uri");
    // The PIN file holds "4711\n" and is named through the URI's pin-source instead of --passin.
    EXPECT_EQ(RunTool(SignWith(uri + "&pin-source=file:" + PathOf("pin"), byUri)).status, 0);
    ExpectValid(byUri);

    // Query values are percent-decoded: a PIN file whose name holds a space, a PIN written with
    // an escape. A broken escape signs nothing.
    yxtest::WriteText(PathOf("pin file"), "4711\n");
    const std::string byEscapes = Sample("by-escapes");
    // "%20" decodes to a space, so this names the file "pin file" written just above.
    EXPECT_EQ(RunTool(SignWith(uri + "&pin-source=file:" + PathOf("pin%20file"), byEscapes)).status, 0);
    ExpectValid(byEscapes);
    const std::string byValue = Sample("by-value");
    // "%31" decodes to '1', so "47%311" becomes the PIN 4711.
    EXPECT_EQ(RunTool(SignWith(uri + "&pin-value=47%311", byValue)).status, 0);
    ExpectValid(byValue);
    const std::string broken = Sample("broken");
    const std::vector<uint8_t> unsignedBytes = yxtest::ReadBytes(broken);
    // A truncated escape, a non-hex digit and a bare trailing '%': each must fail with status 1
    // and leave the sample byte for byte as it was.
    for (const char* pin : {"47%3", "47%3g1", "4711%"}) {
        EXPECT_EQ(RunTool(SignWith(uri + "&pin-value=" + pin, broken)).status, 1) << pin;
        EXPECT_EQ(yxtest::ReadBytes(broken), unsignedBytes) << pin;
    }

    // A wrong PIN, and no PIN at all, sign nothing and leave the file as it was.
    const std::string refused = Sample("refused");
    const std::vector<uint8_t> before = yxtest::ReadBytes(refused);
    // The second case passes no extras at all; both cases must report the same token error.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--passin", "pass:0000"}, std::vector<std::string>{}}) {
        const yxsToolRun run = RunTool(SignWith(uri, refused, extra));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("kelcodesign: " + refused +
                               ": the key in the token cannot be used: check the PKCS#11 module, the URI "
                               "and the PIN\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(yxtest::ReadBytes(refused), before);
    }
    // A key that is not the leaf's.
    const yxsToolRun other =
        RunTool({"sign", "--key", uri, "--passin", "pass:4711", "--chain", kPki + "/otherteam.chain.pem",
                 "--identifier", cstest::kIdentifier, refused});
    EXPECT_EQ(other.status, 1);
    // Restores the environment for later tests in this process; LSAN_OPTIONS returns to its saved
    // value or is removed.
    unsetenv("SOFTHSM2_CONF");
    if (lsan) {
        setenv("LSAN_OPTIONS", lsan, 1);
    } else {
        unsetenv("LSAN_OPTIONS");
    }
}

TEST_F(KeySourceTest, EncryptedKeyWithEachPassinSource)
{
    const std::string encrypted = PathOf("vendor-enc.key");
    // Makes a PKCS#8 copy of the vendor key encrypted with AES-256-CBC under the pass phrase
    // "correct horse", the phrase every source below supplies.
    const yxsToolRun made =
        yxfRunTool(YX_TEST_OPENSSL, {"pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", kPki + "/vendor.key",
                                     "-out", encrypted, "-passout", "pass:correct horse"});
    ASSERT_EQ(made.status, 0) << made.err;
    yxtest::WriteText(PathOf("phrase"), "correct horse\nsecond line is not read\n");
    ASSERT_EQ(setenv("KELSIGN_TEST_PHRASE", "correct horse", 1), 0);
    // Not close-on-exec: the tool inherits it.
    const int fd = open(PathOf("phrase").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);

    const struct {
        const char* name;
        std::string source;
    } sources[] = {
        {"pass", "pass:correct horse"},
        {"env", "env:KELSIGN_TEST_PHRASE"},
        {"file", "file:" + PathOf("phrase")},
        {"fd", "fd:" + std::to_string(fd)},
    };
    // Every source yields the same phrase; the fd source reads the shared descriptor, which only
    // that one iteration uses.
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        const std::string file = Sample(s.name);
        const yxsToolRun run = RunTool(SignWith(encrypted, file, {"--passin", s.source}));
        EXPECT_EQ(run.status, 0) << run.err;
        ExpectValid(file);
    }
    close(fd);

    // One sample shared by all refusals; since none may sign it, it stays at four bytes
    // throughout.
    const std::string file = Sample("refused");
    const struct {
        std::vector<std::string> extra;
        int status;
        std::string err;
    } refusals[] = {
        {{}, 1, "kelcodesign: " + file + ": the key is encrypted: give its pass phrase with --passin\n"},
        {{"--passin", "pass:wrong"},
         1,
         "kelcodesign: " + file + ": the pass phrase does not decrypt the key\n"},
        {{"--passin", "env:KELSIGN_NO_SUCH_VARIABLE"},
         2,
         "kelcodesign: --passin: the environment has no variable KELSIGN_NO_SUCH_VARIABLE\n"},
        {{"--passin", "file:" + PathOf("absent")},
         2,
         "kelcodesign: --passin: cannot read " + PathOf("absent") + ": No such file or directory\n"},
        {{"--passin", "correct horse"},
         2,
         "kelcodesign: --passin: 'correct horse' is none of pass:TEXT, env:VAR, file:PATH, fd:N and stdin\n"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.err);
        const yxsToolRun run = RunTool(SignWith(encrypted, file, r.extra));
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.err, r.err);
        EXPECT_EQ(yxtest::ReadBytes(file).size(), 4u); // untouched
    }
    // Removes the variable so the env: source cannot leak into later tests.
    unsetenv("KELSIGN_TEST_PHRASE");
}

} // namespace
