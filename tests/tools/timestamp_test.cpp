// Trusted timestamps: the signature time-stamped by an RFC 3161 authority over HTTP (a local one
// on loopback: openssl ts -reply behind a small server), shown, verified against the authority's
// root, and the moment at which --consider-expiration judges the chain.
#include "codesign_fixture.h"
#include "yxTestProcess.h"
#include "yxTestRedatedChain.h"
#include "yxTestRunTool.h"

#include <stdlib.h>
#include <unistd.h>

#include <ctime>

using namespace yx::plat;

namespace {

// Directory of the prebuilt development keys and certificates, such as the vendor key, its chain
// and the root, which the tests sign and verify with; the path comes from the build.
const std::string kPki = YX_TEST_PKI_DIR;
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kFaketimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// One year as a count of seconds, leap days ignored; the re-dated validity periods below are whole
// multiples of it relative to now.
constexpr long kYear = 365 * yxtest::yxDAY;

// Runs the signing tool under test and returns its exit status with the captured output and error
// text.
yxsToolRun RunTool(const std::vector<std::string>& args)
{
    return yxfRunTool(KELCODESIGN, args);
}

// StartAuthority must run before SignedWithTimestamp, because signing reads m_url, which only
// StartAuthority fills in.
class TimestampTest : public cstest::SigningTest {
protected:
    void SetUp() override
    {
        SigningTest::SetUp();
        // The authority's server is a Python script, so without an executable python3 the test is
        // skipped rather than failed.
        if (access(kPython, X_OK) != 0) {
            GTEST_SKIP() << "python3 is needed for the local time-stamping authority";
        }
        // Requests to the local authority never go through a proxy.
        setenv("no_proxy", "127.0.0.1", 1);
    }

    // openssl with the clock moved by `shift` (a libfaketime offset such as "-3y"), or as it is.
    std::vector<std::string> Openssl(const std::string& shift, std::vector<std::string> args)
    {
        std::vector<std::string> argv;
        // With a shift, the command is wrapped in env so that openssl starts with the faketime
        // library preloaded and FAKETIME set; with an empty shift argv starts empty and openssl
        // sees the real clock.
        if (!shift.empty()) {
            argv = {"/usr/bin/env", std::string("LD_PRELOAD=") + kFaketimeLib, "FAKETIME=" + shift};
        }
        argv.push_back(YX_TEST_OPENSSL);
        // The caller's arguments follow the openssl path, so argv[0] is always the program to run:
        // env when shifted, openssl otherwise.
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // The authority's root and its time-stamping certificate, made with the clock at `shift`,
    // valid 20 years from then; then the authority itself, answering with its clock there too.
    void StartAuthority(const std::string& shift = "")
    {
        // One config serves both the certificates and the authority: [ca_ext] and [tsa_ext] are
        // the extension sections for the root and the authority's certificate, [local] is the
        // default authority section, and [rejecting] lists md5 as its only digest; both authority
        // sections share one serial file.
        const std::string cnf = PathOf("tsa.cnf");
        yxtest::WriteText(cnf,
                          "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
                          "[ca_ext]\nbasicConstraints = critical, CA:TRUE\n"
                          "keyUsage = critical, keyCertSign, cRLSign\nsubjectKeyIdentifier = hash\n"
                          "[tsa_ext]\nbasicConstraints = critical, CA:FALSE\n"
                          "keyUsage = critical, digitalSignature\nextendedKeyUsage = critical, timeStamping\n"
                          "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n"
                          "[tsa]\ndefault_tsa = local\n[local]\nserial = " +
                              PathOf("tsa.serial") +
                              "\ncrypto_device = builtin\nsigner_digest = sha256\n"
                              "default_policy = 1.3.6.1.4.1.4146.1.2\ndigests = sha256, sha384, sha512\n"
                              "accuracy = secs:1\nordering = yes\ntsa_name = yes\n"
                              "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n"
                              "[rejecting]\nserial = " +
                              PathOf("tsa.serial") +
                              "\ncrypto_device = builtin\nsigner_digest = sha256\n"
                              "default_policy = 1.3.6.1.4.1.4146.1.2\ndigests = md5\n");
        // The serial file must exist with a starting value before the authority issues its first
        // token.
        yxtest::WriteText(PathOf("tsa.serial"), "01\n");
        // Three openssl runs in order, each reading what the one before wrote: a self-signed P-256
        // root valid 7300 days (20 years), a key and request for the authority, and the
        // authority's certificate issued from that request by the root with serial 7 and the
        // tsa_ext extensions.
        const std::vector<std::vector<std::string>> steps = {
            {"req",
             "-new",
             "-x509",
             "-newkey",
             "ec",
             "-pkeyopt",
             "ec_paramgen_curve:P-256",
             "-nodes",
             "-keyout",
             PathOf("tsa-root.key"),
             "-subj",
             "/O=KEL Test/CN=KEL Test Timestamp Root",
             "-days",
             "7300",
             "-config",
             cnf,
             "-extensions",
             "ca_ext",
             "-out",
             PathOf("tsa-root.pem")},
            {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             PathOf("tsa.key"), "-subj", "/O=KEL Test/CN=KEL Test Timestamp Authority", "-config", cnf,
             "-out", PathOf("tsa.csr")},
            {"x509", "-req", "-in", PathOf("tsa.csr"), "-CA", PathOf("tsa-root.pem"), "-CAkey",
             PathOf("tsa-root.key"), "-days", "7300", "-set_serial", "7", "-extfile", cnf, "-extensions",
             "tsa_ext", "-out", PathOf("tsa.pem")},
        };
        // Every step runs under the same shift, so with "-3y" both certificates begin three years
        // back and still have 17 of their 20 years to run.
        for (const auto& step : steps) {
            const std::vector<std::string> argv = Openssl(shift, step);
            // The runner takes the program and its arguments separately, so argv[0] is split off
            // from the rest.
            const yxsToolRun run =
                yxfRunTool(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
            // An ASSERT here only returns from StartAuthority, not from the test, which is why
            // each caller checks HasFatalFailure straight after.
            ASSERT_EQ(run.status, 0) << run.err;
        }
        std::vector<std::string> server;
        // The server gets the same clock wrapper as the certificates, so the time it puts in each
        // token is shifted as well.
        if (!shift.empty()) {
            server = {"/usr/bin/env", std::string("LD_PRELOAD=") + kFaketimeLib, "FAKETIME=" + shift};
        }
        server.insert(server.end(), {kPython, std::string(YX_TEST_SOURCE_DIR) + "/tsa_server.py",
                                     YX_TEST_OPENSSL, cnf, PathOf("tsa.key"), PathOf("tsa.pem"), Root()});
        yxtest::ChildOptions options;
        options.quiet = true;
        options.dieWithParent = true;
        // reset discards any ChildProcess object held from an earlier call, which matters when a
        // test starts a second authority.
        m_authority.reset(new yxtest::ChildProcess);
        ASSERT_TRUE(m_authority->Start(server, options));
        // The first line the server prints is taken as its port; if no line arrives within Line's
        // 15000 limit, the authority counts as not started.
        const std::optional<std::string> port = m_authority->Line(15000);
        ASSERT_TRUE(port.has_value()) << "the local authority did not start";
        // Plain http on loopback, since the tool refuses https authorities, as the last case of
        // AnAuthorityThatFailsSignsNothing checks.
        m_url = "http://127.0.0.1:" + *port + "/tsa";
    }

    // Writes five fixed bytes to a new file and signs it in place with the vendor key, the given
    // chain and a timestamp from m_url.
    std::string SignedWithTimestamp(const std::string& name, const std::string& chain)
    {
        const std::string file = PathOf(name);
        yxtest::WriteBytes(file, {'s', 't', 'a', 'm', 'p'});
        const yxsToolRun run = RunTool({"sign", "--key", kPki + "/vendor.key", "--chain", chain,
                                        "--identifier", cstest::kIdentifier, "--timestamp", m_url, file});
        // EXPECT rather than ASSERT, so the path is still returned and the caller's own checks
        // show what the failed signing left.
        EXPECT_EQ(run.status, 0) << run.err;
        return file;
    }

    // The running authority; replaced whenever StartAuthority runs again.
    std::unique_ptr<yxtest::ChildProcess> m_authority;
    // Base URL of the authority, empty until StartAuthority reaches its end.
    std::string m_url;
};

TEST_F(TimestampTest, StampedShownAndVerified)
{
    StartAuthority();
    ASSERT_FALSE(HasFatalFailure());
    // Taken before signing: the stamped time must fall between this moment and the one after show,
    // with two seconds of slack either way for the authority's one-second accuracy and
    // whole-second rounding.
    const time_t before = std::time(nullptr);
    const std::string file = SignedWithTimestamp("prog", kPki + "/vendor.chain.pem");

    const yxsToolRun show = RunTool({"show", file});
    EXPECT_EQ(show.status, 0);
    // The leading newline anchors the match to the start of a line.
    const std::string mark = "\ntimestamp: ";
    const size_t at = show.out.find(mark);
    ASSERT_NE(at, std::string::npos) << show.out;
    // "YYYY-MM-DD HH:MM:SS UTC by /O=KEL Test/CN=KEL Test Timestamp Authority (...)"
    struct tm tm {};
    // Only the first 19 characters, the date and time, are parsed; the UTC marker and the
    // authority's name after them are checked below.
    ASSERT_NE(strptime(show.out.substr(at + mark.size(), 19).c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr)
        << show.out;
    // timegm reads the fields as UTC, matching the printed "UTC"; mktime would apply the local
    // time zone instead.
    const time_t stamped = timegm(&tm);
    EXPECT_GE(stamped, before - 2);
    EXPECT_LE(stamped, std::time(nullptr) + 2);
    EXPECT_NE(show.out.find(" UTC by /O=KEL Test/CN=KEL Test Timestamp Authority"), std::string::npos)
        << show.out;

    // The token verifies against the authority's root, and against no other.
    EXPECT_EQ(RunTool({"verify", "--timestamp-anchor", PathOf("tsa-root.pem"), file}).out,
              file + ": valid\n");
    // The development root did not issue the authority's certificate, so with it as the only
    // anchor the token must be refused with status 1 and exactly this sentence.
    const yxsToolRun other = RunTool({"verify", "--timestamp-anchor", kPki + "/root.pem", file});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "kelcodesign: " + file + ": the signature's timestamp does not verify\n");
    EXPECT_EQ(RunTool({"verify", file}).status, 0); // not asked, the token is not judged

    // A file without a token passes a timestamp check: there is nothing to refuse.
    const std::string plain = SignedSample("plain");
    EXPECT_EQ(RunTool({"verify", "--timestamp-anchor", PathOf("tsa-root.pem"), plain}).status, 0);
}

TEST_F(TimestampTest, AnAuthorityThatFailsSignsNothing)
{
    StartAuthority();
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = PathOf("prog");
    // Three known bytes go in first; after every refused signing the file must still hold exactly
    // them.
    yxtest::WriteBytes(file, {1, 2, 3});
    const std::string wrongPath = m_url + "/elsewhere"; // answered with 404
    const struct {
        std::string url;
        // Only this prefix is compared, so whatever the tool appends after it may vary.
        std::string err; // the start of the sentence
    } cases[] = {
        {wrongPath,
         "kelcodesign: " + file +
             ": the time-stamping authority gave no valid timestamp: the time-stamping authority at " +
             wrongPath + " did not answer with a timestamp"},
        {m_url + "/garbage", "kelcodesign: " + file +
                                 ": the time-stamping authority gave no valid timestamp: the time-stamping "
                                 "authority at " +
                                 m_url + "/garbage answered something that is not a timestamp reply"},
        {m_url + "/other", "kelcodesign: " + file +
                               ": the time-stamping authority gave no valid timestamp: the time-stamping "
                               "authority at " +
                               m_url + "/other refused the request or answered another one"},
        {m_url + "/rejecting", "kelcodesign: " + file +
                                   ": the time-stamping authority gave no valid timestamp: the time-stamping "
                                   "authority at " +
                                   m_url + "/rejecting refused the request or answered another one"},
        {"https://127.0.0.1/tsa", "kelcodesign: " + file +
                                      ": the time-stamping authority gave no valid timestamp: only http:// "
                                      "time-stamping authorities are supported"},
    };
    for (const auto& c : cases) {
        const yxsToolRun run =
            RunTool({"sign", "--key", kPki + "/vendor.key", "--chain", kPki + "/vendor.chain.pem",
                     "--identifier", cstest::kIdentifier, "--timestamp", c.url, file});
        EXPECT_EQ(run.status, 1);
        // substr stops at the end of a shorter error text, so a message that is too short fails
        // the comparison instead of throwing.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(yxtest::ReadBytes(file), (std::vector<uint8_t>{1, 2, 3}));
    }
}

// A chain that expired two years ago, time-stamped three years ago while it was valid: asked to
// consider expiration, verify refuses it at today's date but accepts it at the time-stamped time.
TEST_F(TimestampTest, ExpirationIsJudgedAtTheTimeStampedTime)
{
    if (access(kFaketimeLib, R_OK) != 0) {
        GTEST_SKIP() << "libfaketime is not installed (Debian package faketime): the authority's clock "
                        "cannot be set back";
    }
    // The authority, its root and certificate included, is made with the clock three years back,
    // so the tokens it issues carry a time three years ago.
    StartAuthority("-3y");
    ASSERT_FALSE(HasFatalFailure());
    const std::string chain = PathOf("old.chain.pem");
    // The vendor leaf is re-dated from five years ago to two years ago and its issuer from ten
    // years ago to five years ahead; the stamped moment, three years ago, lies inside both.
    ASSERT_TRUE(
        yxtest::WriteRedatedChain(kPki, "vendor", {-5 * kYear, -2 * kYear}, {-10 * kYear, 5 * kYear}, chain));
    // The development root was made today: the same root, valid back then, is the anchor here.
    yxtest::redated::CertPtr root =
        yxtest::redated::Reissue(kPki + "/root.pem", kPki + "/root.key", {-10 * kYear, 5 * kYear}, 99);
    ASSERT_TRUE(root);
    {
        std::unique_ptr<FILE, yxtest::redated::FileClose> out(
            std::fopen(PathOf("old-root.pem").c_str(), "we"));
        ASSERT_TRUE(out && PEM_write_X509(out.get(), root.get()) == 1);
    }
    const std::string anchor = "--anchor=" + PathOf("old-root.pem");
    // Signed today, but the authority's clock reads three years ago, so the token claims a time
    // when the leaf was still valid.
    const std::string file = SignedWithTimestamp("prog", chain);

    // Without --timestamp-anchor the token is not judged, so expiration is judged at today's date
    // and the leaf, expired two years ago, is refused.
    const yxsToolRun now = RunTool({"verify", anchor, "--consider-expiration", file});
    EXPECT_EQ(now.status, 1);
    EXPECT_NE(now.err.find(": the signing certificate expired on "), std::string::npos) << now.err;
    // Given the authority's root, the token verifies and its time, three years ago, becomes the
    // moment the chain is judged at, so the same file passes.
    const yxsToolRun then = RunTool(
        {"verify", anchor, "--consider-expiration", "--timestamp-anchor", PathOf("tsa-root.pem"), file});
    EXPECT_EQ(then.status, 0) << then.err;
    EXPECT_EQ(then.out, file + ": valid\n");

    // Time-stamped today, the same chain is judged today and refused.
    StartAuthority();
    ASSERT_FALSE(HasFatalFailure());
    const std::string today = SignedWithTimestamp("today", chain);
    const yxsToolRun stampedToday = RunTool(
        {"verify", anchor, "--consider-expiration", "--timestamp-anchor", PathOf("tsa-root.pem"), today});
    EXPECT_EQ(stampedToday.status, 1);
    EXPECT_NE(stampedToday.err.find(": the signing certificate expired on "), std::string::npos)
        << stampedToday.err;
}

} // namespace
