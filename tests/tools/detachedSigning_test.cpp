// Signing in three steps (prepare, sign-prepared, attach), so that only the small code directory
// travels to the machine that holds the key; the middle step may also be the openssl command.
#include "codesign_fixture.h"
#include "yxTestRunTool.h"

using namespace yx::plat;

namespace {

const std::string kPki = YX_TEST_PKI_DIR;

// Runs the signing tool with the given arguments; the returned run carries its exit status and
// standard error, which the tests check.
yxsToolRun RunTool(const std::vector<std::string>& args)
{
    return yxfRunTool(KELCODESIGN, args);
}

// The bytes a signed file's block signs (its code directory), read with the openssl command.
std::vector<uint8_t> SignedDirectory(const std::string& file, size_t original)
{
    // The signed file is expected to be the original bytes, then the signature block, then 32 more
    // bytes. A file too short to hold these gives an empty result, which callers treat as a
    // failure.
    const std::vector<uint8_t> bytes = yxtest::ReadBytes(file);
    if (bytes.size() < original + 32) {
        return {};
    }
    // Slices off the original length at the front and 32 bytes at the end. For a 9000-byte
    // original signed into a 12000-byte file, the block is bytes 9000 to 11967.
    const std::vector<uint8_t> block(bytes.begin() + static_cast<std::ptrdiff_t>(original), bytes.end() - 32);
    yxtest::WriteBytes(file + ".block", block);
    // -noverify skips the certificate-chain check, so openssl only unwraps the signed content into
    // the .content file; if the command fails, the result is empty.
    if (!cstest::Run({YX_TEST_OPENSSL, "cms", "-verify", "-noverify", "-binary", "-inform", "DER", "-in",
                      file + ".block", "-out", file + ".content"})) {
        return {};
    }
    return yxtest::ReadBytes(file + ".content");
}

// Each test writes its program files through Program. Every such file starts as the same 9000
// bytes, so a test can compare any file with m_original.
class DetachedSigningTest : public cstest::SigningTest {
protected:
    // Writes m_original under the name in the test's folder and returns the path; calling it twice
    // with one name resets that file.
    std::string Program(const std::string& name)
    {
        const std::string file = PathOf(name);
        yxtest::WriteBytes(file, m_original);
        return file;
    }
    // 9000 bytes of 0x42, far larger than the prepared directory, which must stay under 1024
    // bytes.
    const std::vector<uint8_t> m_original = std::vector<uint8_t>(9000, 0x42);
};

TEST_F(DetachedSigningTest, ThreeStepsEqualOneStep)
{
    // Reference made in one step, with key and chain together.
    const std::string oneStep = Program("one-step");
    ASSERT_EQ(RunTool({"sign", "--key", kPki + "/vendor.key", "--chain", kPki + "/vendor.chain.pem",
                       "--identifier", cstest::kIdentifier, oneStep})
                  .status,
              0);

    // Step 1 needs no key: the team of the default requirement comes from the chain.
    const std::string threeSteps = Program("three-steps");
    // prepare writes only the code directory to prog.cd; the program file itself is read here but
    // not changed.
    const yxsToolRun prepare =
        RunTool({"prepare", "--identifier", cstest::kIdentifier, "--chain", kPki + "/vendor.chain.pem",
                 "--output", PathOf("prog.cd"), threeSteps});
    // The error text is printed on failure so a broken step shows why.
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    EXPECT_LT(yxtest::ReadBytes(PathOf("prog.cd")).size(), 1024u); // what travels is small
    // The key is used only here, and the only input is prog.cd.
    const yxsToolRun sign =
        RunTool({"sign-prepared", "--key", kPki + "/vendor.key", "--chain", kPki + "/vendor.chain.pem",
                 "--output", PathOf("prog.sig"), PathOf("prog.cd")});
    ASSERT_EQ(sign.status, 0) << sign.err;
    // After two steps the program is still byte for byte the original; only attach writes to it.
    EXPECT_EQ(yxtest::ReadBytes(threeSteps), m_original); // nothing is written to the file before attach
    // Without --output, attach writes the signature into the program file in place.
    const yxsToolRun attach = RunTool({"attach", threeSteps, PathOf("prog.sig")});
    ASSERT_EQ(attach.status, 0) << attach.err;

    // The same directory is signed, both verify alike, both keep the original bytes.
    const std::vector<uint8_t> cd = SignedDirectory(oneStep, m_original.size());
    // An empty result means the block could not be sliced or unwrapped; the comparisons below
    // would then prove nothing.
    ASSERT_FALSE(cd.empty());
    EXPECT_EQ(SignedDirectory(threeSteps, m_original.size()), cd);
    // The prepared file is exactly the content that ends up signed, with no framing around it.
    EXPECT_EQ(yxtest::ReadBytes(PathOf("prog.cd")), cd);
    // Each file must pass the library check against the vendor requirement and the tool's verify,
    // and remove must give back the original bytes.
    for (const std::string& file : {oneStep, threeSteps}) {
        EXPECT_EQ(cstest::Check(file, cstest::VendorRequirement()), yxeSignStatus::Ok) << file;
        EXPECT_EQ(RunTool({"verify", file}).status, 0) << file;
        EXPECT_EQ(RunTool({"remove", "--output", file + ".bare", file}).status, 0);
        EXPECT_EQ(yxtest::ReadBytes(file + ".bare"), m_original);
    }
}

// The middle step done by the openssl command with the options the manual page gives.
TEST_F(DetachedSigningTest, OpensslCmsMakesTheMiddleStep)
{
    // Here prepare gets an explicit requirement instead of a chain to take the team from.
    const std::string file = Program("prog");
    ASSERT_EQ(RunTool({"prepare", "--identifier", cstest::kIdentifier, "--requirement",
                       cstest::VendorRequirement(), "--output", PathOf("prog.cd"), file})
                  .status,
              0);
    // -nodetach puts the directory inside the block, -binary keeps its bytes unconverted, and
    // -certfile adds devca.pem to the block's certificates.
    ASSERT_TRUE(cstest::Run({YX_TEST_OPENSSL, "cms",
                             "-sign",         "-binary",
                             "-nodetach",     "-nosmimecap",
                             "-md",           "sha256",
                             "-outform",      "DER",
                             "-in",           PathOf("prog.cd"),
                             "-signer",       kPki + "/vendor.pem",
                             "-inkey",        kPki + "/vendor.key",
                             "-certfile",     kPki + "/devca.pem",
                             "-out",          PathOf("prog.sig")}));
    // With --output the signed result goes to a new file.
    const yxsToolRun attach =
        RunTool({"attach", "--output", PathOf("prog.signed"), file, PathOf("prog.sig")});
    // Attach accepts a block made outside the tool.
    ASSERT_EQ(attach.status, 0) << attach.err;
    EXPECT_EQ(yxtest::ReadBytes(file), m_original); // --output leaves the input alone
    EXPECT_EQ(cstest::Check(PathOf("prog.signed"), cstest::VendorRequirement()), yxeSignStatus::Ok);
}

// A file and a block made for it are prepared first; each case below then pairs a file with a
// block that must not be accepted.
TEST_F(DetachedSigningTest, AttachRefusesABlockThatDoesNotFit)
{
    const std::string file = Program("prog");
    ASSERT_EQ(RunTool({"prepare", "--identifier", cstest::kIdentifier, "--chain", kPki + "/vendor.chain.pem",
                       "--output", PathOf("prog.cd"), file})
                  .status,
              0);
    ASSERT_EQ(RunTool({"sign-prepared", "--key", kPki + "/vendor.key", "--chain", kPki + "/vendor.chain.pem",
                       "--output", PathOf("prog.sig"), PathOf("prog.cd")})
                  .status,
              0);
    // Same length as the original, one bit changed at offset 100.
    const std::string other = PathOf("other");
    std::vector<uint8_t> changed = m_original;
    changed[100] ^= 1;
    yxtest::WriteBytes(other, changed);
    // The original plus one zero byte, so attach must check the length as well as the bytes.
    const std::string longer = PathOf("longer");
    std::vector<uint8_t> extended = m_original;
    extended.push_back(0);
    yxtest::WriteBytes(longer, extended);
    // Ten bytes from the end of the block is taken to lie inside the signature value; flipping a
    // bit there must break the signature.
    std::vector<uint8_t> tampered = yxtest::ReadBytes(PathOf("prog.sig"));
    tampered[tampered.size() - 10] ^= 1; // inside the signature value
    yxtest::WriteBytes(PathOf("tampered.sig"), tampered);
    // Text that cannot be parsed as a block at all.
    yxtest::WriteText(PathOf("junk.sig"), "not a block");

    // Each case names the file, the block offered to attach, and the exact standard-error text
    // expected.
    const struct {
        std::string file;
        std::string block;
        std::string err;
    } cases[] = {
        {other, PathOf("prog.sig"),
         "kelcodesign: " + other + ": the signature block was made for other contents than this file's\n"},
        {longer, PathOf("prog.sig"),
         "kelcodesign: " + longer + ": the signature block was made for other contents than this file's\n"},
        {file, PathOf("tampered.sig"),
         "kelcodesign: " + PathOf("tampered.sig") +
             ": not a signature block, or its signature does not hold\n"},
        {file, PathOf("junk.sig"),
         "kelcodesign: " + PathOf("junk.sig") + ": not a signature block, or its signature does not hold\n"},
        {file, PathOf("prog.cd"),
         "kelcodesign: " + PathOf("prog.cd") + ": not a signature block, or its signature does not hold\n"},
    };
    // Every refusal ends with status 1 and that one line, and leaves the target file as it was
    // before the run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        // The bytes before the attempt are read so the test can show attach wrote nothing.
        const std::vector<uint8_t> before = yxtest::ReadBytes(c.file);
        const yxsToolRun run = RunTool({"attach", c.file, c.block});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(yxtest::ReadBytes(c.file), before);
    }
    // sign-prepared signs only a code directory.
    const yxsToolRun notCd = RunTool({"sign-prepared", "--key", kPki + "/vendor.key", "--chain",
                                      kPki + "/vendor.chain.pem", "--output", PathOf("x.sig"), other});
    // The other file is ordinary data, so sign-prepared refuses it instead of signing it.
    EXPECT_EQ(notCd.status, 1);
    EXPECT_EQ(notCd.err, "kelcodesign: " + other + ": not a prepared code directory\n");

    // A signed file takes a block for its original bytes only with --force.
    ASSERT_EQ(RunTool({"attach", file, PathOf("prog.sig")}).status, 0);
    // The file now carries the signature, so a second attach to the same file is refused.
    const yxsToolRun again = RunTool({"attach", file, PathOf("prog.sig")});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "kelcodesign: " + file + ": the file is already signed (--force replaces the signature)\n");
    // With --force the same block replaces the signature, and the file still meets the vendor
    // requirement.
    EXPECT_EQ(RunTool({"attach", "--force", file, PathOf("prog.sig")}).status, 0);
    EXPECT_EQ(cstest::Check(file, cstest::VendorRequirement()), yxeSignStatus::Ok);
}

} // namespace
