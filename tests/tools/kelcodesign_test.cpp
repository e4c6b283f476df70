// The signing tool as people and the build use it: its subcommands, what it says, and its exit
// statuses.
#include "codesign_fixture.h"
#include "yxTestHostileNames.h"
#include "yxTestJson.h"
#include "yxTestRunTool.h"

#include <algorithm>

using namespace yx::plat;

namespace {

// Runs the tool under test with the given arguments.
yxsToolRun RunTool(const std::vector<std::string>& args)
{
    return yxfRunTool(KELCODESIGN, args);
}

// Builds a sign command for an identity. For example, "vendor" uses the files vendor.key and
// vendor.chain.pem under the test folder. Options go after "sign", at index 1, because the file
// must stay last.
std::vector<std::string> SignArgs(const std::string& identity, const std::string& file)
{
    const std::string pki = YX_TEST_PKI_DIR;
    // The identifier is fixed so that ShowBody can predict what show prints.
    return {"sign",
            "--key",
            pki + "/" + identity + ".key",
            "--chain",
            pki + "/" + identity + ".chain.pem",
            "--identifier",
            cstest::kIdentifier,
            file};
}

// The three lines show prints for a file signed with the fixed identifier and the given team; the
// requirements line is the default requirement built from those two values.
std::string ShowBody(const std::string& team)
{
    return "identifier: " + cstest::kIdentifier + "\nteamid: " + team +
           "\nrequirements: " + yxfDefaultRequirement(cstest::kIdentifier, team) + "\n";
}

// All tests in this file share the signing fixture and its folder.
class ToolTest : public cstest::SigningTest {};

// The reason of a one-line error, as --json gives it: without the tool's name, and without the
// file's name when the line begins with it.
std::string ReasonIn(const std::string& err, const std::string& file)
{
    // err must be a single line that starts with this 13-character prefix and ends in a newline.
    const std::string prefix = "kelcodesign: ";
    // Drops the prefix and the trailing newline. For example, "kelcodesign: /t/p: not signed\n"
    // with file "/t/p" becomes "/t/p: not signed", and the next line cuts that to "not signed".
    std::string reason = err.substr(prefix.size(), err.size() - prefix.size() - 1);
    // A line such as "cannot read /t/p: ..." does not begin with the file name, so it is kept
    // whole.
    return reason.rfind(file + ": ", 0) == 0 ? reason.substr(file.size() + 2) : reason;
}

using yxtest::HoldsRawControl;
// A name that holds terminal controls, and the escaped form the tool is expected to print for it.
const std::string& kHostile = yxtest::kHostileName;
const std::string& kHostileShown = yxtest::kHostileNameShown;

} // namespace

// One signed file goes through show, verify with and without a requirement, a repeated sign, and a
// forced re-sign by another team.
TEST_F(ToolTest, SignShowVerify)
{
    const std::string file = PathOf("prog");
    yxtest::WriteBytes(file, {'p', 'r', 'o', 'g'});
    ASSERT_EQ(RunTool(SignArgs("vendor", file)).status, 0);

    // The first line of show gives the verdict and the checks it covered.
    const yxsToolRun show = RunTool({"show", file});
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.out.substr(0, show.out.find('\n')),
              "verification: valid (signature, certificate chain, file "
              "contents and designated requirement)");
    EXPECT_NE(show.out.find("\nsigner: CN = Developer ID Application: Vendor (" + cstest::kTeam +
                            "), OU = " + cstest::kTeam),
              std::string::npos)
        << show.out;
    EXPECT_NE(show.out.find(ShowBody(cstest::kTeam)), std::string::npos) << show.out;

    EXPECT_EQ(RunTool({"verify", file}).status, 0);
    EXPECT_EQ(RunTool({"verify", "--requirement", cstest::VendorRequirement(), file}).status, 0);
    // A requirement that names another team makes verify end with status 3, and the message quotes
    // the clause that failed.
    const yxsToolRun other =
        RunTool({"verify", "--requirement", "certificate leaf[subject.OU] = OTHERTEAM9", file});
    EXPECT_EQ(other.status, 3);
    EXPECT_EQ(other.err, "kelcodesign: " + file +
                             ": the signature is valid but does not meet the requirement: the clause "
                             "\"certificate leaf[subject.OU] = OTHERTEAM9\" does not hold\n");
    // "anchor apple" is 12 characters long, so position 13 is its end; text that does not parse
    // ends with status 2.
    const yxsToolRun badText = RunTool({"verify", "--requirement", "anchor apple", file});
    EXPECT_EQ(badText.status, 2);
    EXPECT_EQ(badText.err.substr(0, badText.err.find('\n')),
              "kelcodesign: the requirement text is not valid at character 13 (at its end)");

    // Signing a file that is already signed is refused with status 1, and the file is left as it
    // was.
    const yxsToolRun again = RunTool(SignArgs("vendor", file));
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "kelcodesign: " + file + ": the file is already signed (--force replaces the signature)\n");
    // --force goes right after "sign". The signature then belongs to otherteam, so the vendor
    // requirement below fails with 3.
    std::vector<std::string> force = SignArgs("otherteam", file);
    force.insert(force.begin() + 1, "--force");
    EXPECT_EQ(RunTool(force).status, 0);
    EXPECT_EQ(RunTool({"verify", "--requirement", cstest::VendorRequirement(), file}).status, 3);
    EXPECT_EQ(RunTool({"verify", file}).status, 0); // its own designated requirement names its team
}

// What the tool writes, read back with the openssl command: the directory is the current layout
// and records exactly the original length.
TEST_F(ToolTest, SignedDirectoryRecordsTheSignedLength)
{
    // 70001 bytes, so the 8-byte length has more than two nonzero bytes: 70001 is 0x11171, giving
    // 00 00 00 00 00 01 11 71.
    const std::string file = PathOf("prog");
    const std::vector<uint8_t> original(70001, 0x5a);
    yxtest::WriteBytes(file, original);
    ASSERT_EQ(RunTool(SignArgs("vendor", file)).status, 0);
    const std::vector<uint8_t> signedFile = yxtest::ReadBytes(file);
    // There must be room for a block between the original bytes and the final 32 bytes.
    ASSERT_GT(signedFile.size(), original.size() + 32);
    const std::vector<uint8_t> block(signedFile.begin() + static_cast<std::ptrdiff_t>(original.size()),
                                     signedFile.end() - 32);
    yxtest::WriteBytes(file + ".block", block);
    // openssl unwraps the signed directory without checking the chain.
    ASSERT_TRUE(cstest::Run({YX_TEST_OPENSSL, "cms", "-verify", "-noverify", "-binary", "-inform", "DER",
                             "-in", file + ".block", "-out", file + ".cd"}));
    const std::vector<uint8_t> cd = yxtest::ReadBytes(file + ".cd");
    // The checks below read bytes 0 to 15.
    ASSERT_GE(cd.size(), 16u);
    // The directory starts with the four bytes YXCD, and byte 4 is 2.
    EXPECT_EQ(std::string(cd.begin(), cd.begin() + 4), "YXCD");
    EXPECT_EQ(cd[4], 2);
    std::vector<uint8_t> length;
    // Bytes 8 to 15 must hold the original length, big-endian.
    cstest::PutBigEndian(length, original.size(), 8);
    EXPECT_EQ(std::vector<uint8_t>(cd.begin() + 8, cd.begin() + 16), length);
    EXPECT_EQ(RunTool({"verify", "--requirement", cstest::VendorRequirement(), file}).status, 0);
}

TEST_F(ToolTest, SignToOutputAndRemoveLeaveTheInputAlone)
{
    // The zero byte makes sure that the tool handles binary data, not text up to a NUL.
    const std::vector<uint8_t> original = {'o', 'r', 'i', 'g', 0, 1, 2};
    const std::string file = PathOf("prog");
    const std::string signedCopy = PathOf("prog.signed");
    const std::string stripped = PathOf("prog.stripped");
    yxtest::WriteBytes(file, original);
    // An unusual mode, so the check below can show that the signed copy keeps the input's
    // permission bits.
    ASSERT_EQ(chmod(file.c_str(), 0750), 0);

    std::vector<std::string> sign = SignArgs("vendor", file);
    sign.insert(sign.begin() + 1, "--output=" + signedCopy);
    ASSERT_EQ(RunTool(sign).status, 0);
    EXPECT_EQ(yxtest::ReadBytes(file), original);
    EXPECT_EQ(cstest::Check(signedCopy, cstest::VendorRequirement()), yxeSignStatus::Ok);
    struct stat st {};
    ASSERT_EQ(stat(signedCopy.c_str(), &st), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    // remove with --output writes the stripped bytes elsewhere; the signed copy still checks Ok
    // afterwards.
    ASSERT_EQ(RunTool({"remove", "--output", stripped, signedCopy}).status, 0);
    EXPECT_EQ(yxtest::ReadBytes(stripped), original);
    EXPECT_EQ(cstest::Check(signedCopy, cstest::VendorRequirement()), yxeSignStatus::Ok);

    // Without --output, remove strips the signature in place.
    ASSERT_EQ(RunTool({"remove", signedCopy}).status, 0); // in place
    EXPECT_EQ(yxtest::ReadBytes(signedCopy), original);
    // A second remove finds no signature and ends with status 1.
    const yxsToolRun twice = RunTool({"remove", signedCopy});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "kelcodesign: " + signedCopy + ": not signed\n");

    // A failed write leaves nothing behind: the output's folder does not exist.
    const yxsToolRun nowhere = RunTool({"remove", "--output", PathOf("no/such/out"), file});
    // The output's folder does not exist, so the write fails with the system's error text and
    // status 1.
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err,
              "kelcodesign: cannot write " + PathOf("no/such/out") + ": No such file or directory\n");
    // The input is untouched after the failed write.
    EXPECT_EQ(yxtest::ReadBytes(file), original);
}

// show states what the signature claims also when it fails, under the reason it fails; verify
// says the same reason in one sentence.
TEST_F(ToolTest, FailuresAreSentences)
{
    // Three ways to fail: never signed, signed by the rogue chain, and signed by the vendor and
    // then changed.
    const std::string unsignedFile = PathOf("plain");
    yxtest::WriteBytes(unsignedFile, {1, 2, 3});
    const std::string rogue = PathOf("rogue");
    yxtest::WriteBytes(rogue, {1, 2, 3});
    ASSERT_EQ(RunTool(SignArgs("rogue", rogue)).status, 0);
    const std::string changed = PathOf("changed");
    yxtest::WriteBytes(changed, {1, 2, 3});
    ASSERT_EQ(RunTool(SignArgs("vendor", changed)).status, 0);
    std::vector<uint8_t> bytes = yxtest::ReadBytes(changed);
    // Flipping the first byte changes the signed contents but leaves the signature block whole.
    bytes[0] ^= 0xff;
    yxtest::WriteBytes(changed, bytes);

    const struct {
        std::string file;
        std::string sentence;
        // For the unsigned file there are no statements to print, so show prints nothing on
        // standard output.
        bool claims; // show still prints the signature's statements
    } cases[] = {
        {unsignedFile, "not signed", false},
        {rogue, "signed by an untrusted certificate chain", true},
        {changed, "the file was changed after signing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // verify says only the one-sentence reason on standard error, ends with 1, and prints
        // nothing on standard output.
        const yxsToolRun verify = RunTool({"verify", c.file});
        EXPECT_EQ(verify.status, 1);
        EXPECT_EQ(verify.err, "kelcodesign: " + c.file + ": " + c.sentence + "\n");
        EXPECT_EQ(verify.out, "");
        // show also ends with 1. When the file has claims, its first line carries the reason and
        // the statements still follow.
        const yxsToolRun show = RunTool({"show", c.file});
        EXPECT_EQ(show.status, 1);
        if (c.claims) {
            EXPECT_EQ(show.out.substr(0, show.out.find('\n')), "verification: FAILED: " + c.sentence);
            EXPECT_NE(show.out.find(ShowBody(cstest::kTeam)), std::string::npos) << show.out;
        } else {
            EXPECT_EQ(show.out, "");
            // Without claims, show prints the same error line as verify.
            EXPECT_EQ(show.err, verify.err);
        }
    }
    // An unreadable file is status 2, not 1.
    const yxsToolRun missing = RunTool({"show", PathOf("absent")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "kelcodesign: cannot read " + PathOf("absent") + ": No such file or directory\n");
}

TEST_F(ToolTest, VerifyAgainstAnotherAnchor)
{
    // Each file is signed by a different chain, then checked against the rogue root and against
    // the vendor's root.
    const std::string pki = YX_TEST_PKI_DIR;
    const std::string rogue = PathOf("rogue");
    const std::string vendor = PathOf("vendor");
    yxtest::WriteBytes(rogue, {4, 5, 6});
    yxtest::WriteBytes(vendor, {4, 5, 6});
    ASSERT_EQ(RunTool(SignArgs("rogue", rogue)).status, 0);
    ASSERT_EQ(RunTool(SignArgs("vendor", vendor)).status, 0);

    // "anchor apple generic" follows the anchor given: the rogue chain passes, the vendor's not.
    EXPECT_EQ(RunTool({"verify", "--anchor", pki + "/rogue-root.pem", rogue}).out, rogue + ": valid\n");
    // Under the rogue anchor, the vendor's valid chain counts as untrusted.
    const yxsToolRun vendorThere = RunTool({"verify", "--anchor", pki + "/rogue-root.pem", vendor});
    EXPECT_EQ(vendorThere.status, 1);
    EXPECT_EQ(vendorThere.err, "kelcodesign: " + vendor + ": signed by an untrusted certificate chain\n");
    // The vendor's own root accepts it again.
    EXPECT_EQ(RunTool({"verify", "--anchor", pki + "/root.pem", vendor}).status, 0);

    // The signed program is given as the anchor; it holds no PEM certificate, so verify ends with
    // 2.
    const yxsToolRun notPem = RunTool({"verify", "--anchor", vendor, vendor});
    EXPECT_EQ(notPem.status, 2);
    EXPECT_EQ(notPem.err, "kelcodesign: " + vendor + " holds no PEM certificate\n");
    // A missing anchor file is also status 2.
    const yxsToolRun absent = RunTool({"verify", "--anchor", PathOf("none.pem"), vendor});
    EXPECT_EQ(absent.status, 2);
    EXPECT_EQ(absent.err, "kelcodesign: cannot read " + PathOf("none.pem") + ": No such file or directory\n");
}

// Each malformed command ends with status 2 and prints nothing on standard output; only the first
// error line is compared, since later lines may follow it.
TEST_F(ToolTest, UsageErrors)
{
    const std::string file = PathOf("plain");
    yxtest::WriteBytes(file, {1, 2, 3});
    const struct {
        std::vector<std::string> args;
        std::string first; // the first line on standard error
    } cases[] = {
        {{}, "kelcodesign: no command given"},
        {{"frobnicate", file}, "kelcodesign: unknown command 'frobnicate'"},
        {{"show"}, "kelcodesign: show needs FILE"},
        {{"show", file, file}, "kelcodesign: too many arguments"},
        {{"verify"}, "kelcodesign: verify needs FILE"},
        {{"attach", file}, "kelcodesign: attach needs FILE and FILE.sig"},
        {{"prepare", "--identifier", "i", "--output", "o", file},
         "kelcodesign: prepare needs either --requirement or --chain (whose leaf names the team of the "
         "default "
         "requirement)"},
        {{"sign-prepared", "--key", "k", "--chain", "c", file}, "kelcodesign: sign-prepared needs --output"},
        {{"show", "--timestamp-anchor", "a", file},
         "kelcodesign: option '--timestamp-anchor' is not used by show"},
        {{"show", "--force", file}, "kelcodesign: option '--force' is not used by show"},
        {{"verify", "--requirement"}, "kelcodesign: option '--requirement' needs a value"},
        {{"verify", "--bogus", file}, "kelcodesign: unknown option '--bogus'"},
        {{"sign", "--chain", "c", "--identifier", "i", file}, "kelcodesign: sign needs --key"},
        {{"sign", "--key", "k", "--key", "k", "--chain", "c", "--identifier", "i", file},
         "kelcodesign: option '--key' given twice"},
        {{"remove", "--anchor", "a", file}, "kelcodesign: option '--anchor' is not used by remove"},
    };
    for (const auto& c : cases) {
        const yxsToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2) << c.first;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first);
        EXPECT_EQ(run.out, "");
    }
    // None of the rejected commands touched the file.
    EXPECT_EQ(yxtest::ReadBytes(file), (std::vector<uint8_t>{1, 2, 3}));
}

// verify takes several files, says one line for each in their order and ends with the worst
// status: unreadable input (2) before an invalid signature (1) before an unmet requirement (3).
TEST_F(ToolTest, VerifySeveralFilesEndsWithTheWorstStatus)
{
    // valid meets the requirement, other is signed by otherteam, plain is unsigned, and absent is
    // never written.
    const std::string valid = PathOf("valid");
    const std::string other = PathOf("other");
    const std::string plain = PathOf("plain");
    const std::string absent = PathOf("absent");
    yxtest::WriteBytes(valid, {1});
    yxtest::WriteBytes(other, {2});
    yxtest::WriteBytes(plain, {3});
    ASSERT_EQ(RunTool(SignArgs("vendor", valid)).status, 0);
    ASSERT_EQ(RunTool(SignArgs("otherteam", other)).status, 0);
    const std::string requirement = cstest::VendorRequirement();

    // {valid, other} gives 3; adding plain makes it 1, because 1 ranks above 3; any absent file
    // makes it 2.
    const struct {
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {{valid}, 0},        {{valid, valid}, 0},        {{valid, other}, 3},
        {{other, plain}, 1}, {{plain, other, valid}, 1}, {{valid, absent, plain, other}, 2},
        {{absent}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"verify", "--requirement", requirement};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const yxsToolRun run = RunTool(args);
        SCOPED_TRACE(run.out + run.err);
        EXPECT_EQ(run.status, c.status);
        // Each valid file prints one line on standard output, and every other file prints one line
        // on standard error, in order.
        std::string expectOut;
        size_t errLines = 0;
        for (const std::string& f : c.files) {
            if (f == valid) {
                expectOut += f + ": valid\n";
            } else {
                ++errLines;
            }
        }
        EXPECT_EQ(run.out, expectOut);
        EXPECT_EQ(static_cast<size_t>(std::count(run.err.begin(), run.err.end(), '\n')), errLines);
    }
    // Each failure in its own words.
    const yxsToolRun mixed = RunTool({"verify", "--requirement", requirement, other, plain, absent});
    // The three failures appear in the order given, each in its own words.
    EXPECT_EQ(mixed.err, "kelcodesign: " + other +
                             ": the signature is valid but does not meet the requirement: the clause "
                             "\"certificate leaf[subject.OU] = " +
                             cstest::kTeam + "\" does not hold\nkelcodesign: " + plain +
                             ": not signed\nkelcodesign: cannot read " + absent +
                             ": No such file or directory\n");
}

// A certificate whose names carry terminal controls: show prints the subject, the issuer and the
// team (the first OU) escaped, in the text and in JSON alike.
TEST_F(ToolTest, NamesFromTheCertificateArePrintedEscaped)
{
    // Creates leaf.key and leaf.pem in the test folder, with the hostile name as both CN and OU.
    ASSERT_TRUE(yxtest::MakeNamedSigner(YX_TEST_OPENSSL, PathOf(""), kHostile));
    const std::string key = PathOf("leaf.key");
    const std::string cert = PathOf("leaf.pem");
    const std::string file = PathOf("prog");
    yxtest::WriteBytes(file, {'p'});
    // The requirement is given: the default one would name the team, which no requirement can.
    ASSERT_EQ(RunTool({"sign", "--key", key, "--chain", cert, "--identifier", cstest::kIdentifier,
                       "--requirement", "identifier \"" + cstest::kIdentifier + "\"", file})
                  .status,
              0);

    // show ends with 1 here, but it prints the signature's statements, and every name in them must
    // come out escaped.
    const yxsToolRun show = RunTool({"show", file});
    EXPECT_EQ(show.status, 1);
    EXPECT_FALSE(HoldsRawControl(show.out)) << show.out;
    // Both parts of the name are quoted, because the escaped text holds characters that need
    // quoting.
    const std::string name = "CN = \"" + kHostileShown + "\", OU = \"" + kHostileShown + "\"";
    for (const std::string& line : {"\nteamid: " + kHostileShown + "\n", "\nsigner: " + name + "\n",
                                    "\n  subject: " + name + "\n", "\n  issuer: " + name + "\n"}) {
        EXPECT_NE(show.out.find(line), std::string::npos) << line << "\n" << show.out;
    }

    // The JSON form must escape the same way, and Python must read back the same shown text.
    const yxsToolRun json = RunTool({"show", "--json", file});
    EXPECT_EQ(json.status, 1);
    EXPECT_FALSE(HoldsRawControl(json.out)) << json.out;
    const yxsToolRun parsed =
        yxfPythonJson(json.out, "'\\n'.join([o['teamid'], o['signer'], o['certificates'][0]['subject']])");
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, kHostileShown + "\n" + name + "\n" + name + "\n");
}

// File names are printed escaped, in what verify says and in its error messages.
TEST_F(ToolTest, FileNamesArePrintedEscaped)
{
    // The hostile name is used as part of the file names themselves.
    const std::string valid = PathOf("v" + kHostile);
    const std::string plain = PathOf("p" + kHostile);
    yxtest::WriteBytes(valid, {1});
    yxtest::WriteBytes(plain, {2});
    ASSERT_EQ(RunTool(SignArgs("vendor", valid)).status, 0);
    // Status 1 comes from the unsigned file; both names must print escaped, on standard output and
    // on standard error.
    const yxsToolRun verify = RunTool({"verify", valid, plain});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.out, PathOf("v" + kHostileShown) + ": valid\n");
    EXPECT_EQ(verify.err, "kelcodesign: " + PathOf("p" + kHostileShown) + ": not signed\n");
}

// A FIFO in place of a file is named as one, at once.
TEST_F(ToolTest, AFifoIsNamedAndNeverWaitedOn)
{
    // Each command reads the FIFO in a different role: the file, the anchor, the key, the chain.
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", fifo},
          {"verify", fifo},
          {"verify", "--anchor", fifo, fifo},
          {"sign", "--key", fifo, "--chain", fifo, "--identifier", "i", fifo}}) {
        // timeout stops the run after 10 seconds; a tool that blocked opening the FIFO would then
        // end with timeout's 124, not 2.
        std::vector<std::string> bounded = {"10", KELCODESIGN};
        bounded.insert(bounded.end(), args.begin(), args.end());
        const yxsToolRun run = yxfRunTool("timeout", bounded, true);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err, "kelcodesign: cannot read " + fifo + ": it is a FIFO, not a regular file\n");
    }
}

// --json says what the text says, for a valid file and each kind of failure: one object per file,
// read back with a real parser.
TEST_F(ToolTest, JsonCarriesTheVerdictsAndReasonsOfTheText)
{
    // One file of each kind: valid, untrusted chain, requirement unmet, unsigned, and unreadable.
    const std::string valid = PathOf("valid");
    const std::string rogue = PathOf("rogue");
    const std::string other = PathOf("other");
    const std::string plain = PathOf("plain");
    const std::string absent = PathOf("absent");
    for (const std::string& f : {valid, rogue, other, plain}) {
        yxtest::WriteBytes(f, {7});
    }
    ASSERT_EQ(RunTool(SignArgs("vendor", valid)).status, 0);
    ASSERT_EQ(RunTool(SignArgs("rogue", rogue)).status, 0);
    ASSERT_EQ(RunTool(SignArgs("otherteam", other)).status, 0);
    const std::string requirement = cstest::VendorRequirement();
    // Python joins four fields of the JSON object with '|', so one string comparison checks all of
    // them.
    const std::string fields = "'|'.join([o['file'], o['verification'], o['reason'], str(o['status'])])";
    for (const std::string& file : {valid, rogue, other, plain, absent}) {
        SCOPED_TRACE(file);
        const yxsToolRun text = RunTool({"verify", "--requirement", requirement, file});
        const yxsToolRun json = RunTool({"verify", "--json", "--requirement", requirement, file});
        EXPECT_EQ(json.status, text.status);
        const yxsToolRun parsed = yxfPythonJson(json.out, fields);
        ASSERT_EQ(parsed.status, 0) << json.out << parsed.err;
        // A valid file has an empty reason. Any other file gets the text's one-line error, with
        // the tool name and file name stripped.
        const std::string sentence = text.status == 0 ? "" : ReasonIn(text.err, file);
        // The status in JSON must equal the text run's exit status.
        EXPECT_EQ(parsed.out, file + "|" + (text.status == 0 ? "valid" : "FAILED") + "|" + sentence + "|" +
                                  std::to_string(text.status) + "\n");

        // show: the same result and reason as its first line, and the fields it prints.
        const yxsToolRun showText = RunTool({"show", file});
        const yxsToolRun show = RunTool({"show", "--json", file});
        EXPECT_EQ(show.status, showText.status);
        const yxsToolRun shown = yxfPythonJson(
            show.out,
            "'|'.join([o['verification'], o['reason'], o.get('teamid', '-'), o.get('identifier', '-')])");
        ASSERT_EQ(shown.status, 0) << show.out << shown.err;
        // The first line of show's text output, or empty when show printed nothing.
        const std::string first = showText.out.substr(0, showText.out.find('\n'));
        // With nothing on standard output, the JSON has no teamid or identifier, and get() turns
        // each into "-".
        if (showText.out.empty()) {
            EXPECT_EQ(shown.out, "FAILED|" + ReasonIn(showText.err, file) + "|-|-\n");
        } else {
            // Finds a line "label: value" after a newline and returns the value. For label
            // "teamid", the value starts 9 characters after the newline: 6 for the label plus the
            // newline, colon and space.
            const auto field = [&](const std::string& label) {
                const size_t at = showText.out.find("\n" + label + ": ") + label.size() + 3;
                return showText.out.substr(at, showText.out.find('\n', at) - at);
            };
            // The reason for a failure is taken from the first line, after "verification: FAILED:
            // ".
            const std::string result =
                first.rfind("verification: valid", 0) == 0
                    ? "valid|"
                    : "FAILED|" + first.substr(std::string("verification: FAILED: ").size());
            EXPECT_EQ(shown.out, result + "|" + field("teamid") + "|" + field("identifier") + "\n");
        }
    }
}
