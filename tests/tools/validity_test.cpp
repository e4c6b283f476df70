// Validity dates: never grounds for refusal unless asked, while everything else still is;
// asked, a refusal names the certificate and the date.
#include "codesign_fixture.h"
#include "yxTestRedatedChain.h"
#include "yxTestRunTool.h"

#include <openssl/x509v3.h>

#include <ctime>

using namespace yx::plat;
using yxtest::yxsValidity;

namespace {

// Directory of the prebuilt development keys and certificates that the samples are signed with and
// checked against.
const std::string kPki = YX_TEST_PKI_DIR;

// The calendar day, in UTC, that lies offsetSeconds from now.
std::string DayFromNow(long offsetSeconds)
{
    // Example: an offset of -86400 gives yesterday's date; gmtime_r keeps the day independent of
    // the machine's time zone.
    const time_t t = std::time(nullptr) + offsetSeconds;
    struct tm tm {};
    gmtime_r(&t, &tm);
    // "YYYY-MM-DD" and its NUL take 11 bytes, so 16 leaves room to spare.
    char text[16];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &tm);
    return text;
}

class ValidityTest : public cstest::SigningTest {
protected:
    // A sample signed by the identity's key with a chain re-dated as given.
    std::string SignedWithDates(const std::string& name, yxsValidity leaf, yxsValidity ca,
                                const std::string& identity = "vendor")
    {
        const std::string chain = PathOf(name + ".chain.pem");
        // Each sample gets its own chain file named after it; EXPECT rather than ASSERT because
        // the helper returns a value.
        EXPECT_TRUE(yxtest::WriteRedatedChain(kPki, identity, leaf, ca, chain));
        const std::string file = PathOf(name);
        yxtest::WriteBytes(file, {'c', 'o', 'd', 'e', 0, 1, 2, 3});
        // Signs through the library rather than the tool, with the identity's own key, whose
        // certificate heads the re-dated chain.
        yxsSignRequest request;
        request.file = file;
        request.keyPem = kPki + "/" + identity + ".key";
        request.chainPem = chain;
        request.identifier = cstest::kIdentifier;
        EXPECT_EQ(yxfSignFile(request), yxeSignerStatus::Ok);
        return file;
    }

    // Opens the file and checks it like cstest::Check, but with expiration considered; a failure
    // to open is returned as it is, and why receives the refusal sentence.
    static yxeSignStatus CheckAsked(const std::string& file, const std::string& requirement,
                                    std::string* why = nullptr)
    {
        std::unique_ptr<yxcStaticCode> code;
        yxeSignStatus status = yxcStaticCode::CreateWithPath(file, code);
        if (status != yxeSignStatus::Ok) {
            return status;
        }
        yxsCheckOptions options;
        options.flags = yxSIGN_CHECK_CONSIDER_EXPIRATION;
        return code->CheckValidityWithOptions(requirement, options, why);
    }
};

TEST_F(ValidityTest, DatesAreNoGroundsForRefusalUnlessAsked)
{
    // Each case gives the leaf and intermediate dates and the sentence expected once expiration is
    // considered; an empty sentence means the asked check must pass too.
    const struct {
        const char* name;
        yxsValidity leaf;
        yxsValidity ca;
        std::string sentence; // when expiration is considered
    } cases[] = {
        {"expired-leaf", yxtest::yxEXPIRED, yxtest::yxCURRENT,
         "the signing certificate expired on " + DayFromNow(yxtest::yxEXPIRED.toSeconds)},
        {"future-leaf", yxtest::yxNOT_YET, yxtest::yxCURRENT,
         "the signing certificate is not valid before " + DayFromNow(yxtest::yxNOT_YET.fromSeconds)},
        {"expired-ca", yxtest::yxCURRENT, yxtest::yxEXPIRED,
         "the intermediate certificate expired on " + DayFromNow(yxtest::yxEXPIRED.toSeconds)},
        {"current", yxtest::yxCURRENT, yxtest::yxCURRENT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = SignedWithDates(c.name, c.leaf, c.ca);
        // Whatever the dates, the default check must accept every sample.
        EXPECT_EQ(cstest::Check(file, cstest::VendorRequirement()), yxeSignStatus::Ok);
        std::string why;
        EXPECT_EQ(CheckAsked(file, cstest::VendorRequirement(), &why),
                  c.sentence.empty() ? yxeSignStatus::Ok : yxeSignStatus::OutsideValidity);
        // For the current chain why must stay empty, so a passing asked check writes nothing into
        // it.
        EXPECT_EQ(why, c.sentence);
    }
}

// Whatever the dates, the chain must reach the anchor, the leaf must be for code signing, the
// requirement must hold and the bytes must be the signed ones.
TEST_F(ValidityTest, EverythingElseIsStillChecked)
{
    // Leaf and intermediate both expired, yet the plain check passes, so each refusal below comes
    // from some ground other than the dates.
    const std::string expired = SignedWithDates("expired", yxtest::yxEXPIRED, yxtest::yxEXPIRED);
    ASSERT_EQ(cstest::Check(expired, cstest::VendorRequirement()), yxeSignStatus::Ok);

    std::unique_ptr<yxcStaticCode> code;
    ASSERT_EQ(yxcStaticCode::CreateWithPath(expired, code), yxeSignStatus::Ok);
    // With rogue-root.pem as the only anchor, the expired chain must be refused as UntrustedChain.
    EXPECT_EQ(code->CheckValidityWithAnchor(cstest::VendorRequirement(),
                                            yxtest::ReadText(kPki + "/rogue-root.pem")),
              yxeSignStatus::UntrustedChain);
    EXPECT_EQ(cstest::Check(expired, "certificate leaf[subject.OU] = OTHERTEAM9"),
              yxeSignStatus::RequirementFailed);

    std::vector<uint8_t> bytes = yxtest::ReadBytes(expired);
    // Flipping the lowest bit of the first byte changes the signed contents, which must show up as
    // HashMismatch.
    bytes[0] ^= 1;
    const std::string changed = PathOf("changed");
    yxtest::WriteBytes(changed, bytes);
    EXPECT_EQ(cstest::Check(changed, cstest::VendorRequirement()), yxeSignStatus::HashMismatch);

    // An expired leaf issued for TLS servers instead of code signing.
    yxtest::redated::CertPtr leaf =
        yxtest::redated::Reissue(kPki + "/vendor.pem", kPki + "/devca.key", yxtest::yxEXPIRED, 77);
    ASSERT_TRUE(leaf);
    // The replacement extension is built before the old one is removed; X509_delete_ext hands back
    // the removed extension, which is freed at once.
    X509_EXTENSION* serverOnly =
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_ext_key_usage, "critical,serverAuth");
    ASSERT_NE(serverOnly, nullptr);
    const int at = X509_get_ext_by_NID(leaf.get(), NID_ext_key_usage, -1);
    ASSERT_GE(at, 0);
    X509_EXTENSION_free(X509_delete_ext(leaf.get(), at));
    ASSERT_EQ(X509_add_ext(leaf.get(), serverOnly, -1), 1);
    // X509_add_ext stores its own copy, so the built extension is still the test's to free.
    X509_EXTENSION_free(serverOnly);
    std::unique_ptr<FILE, yxtest::redated::FileClose> devcaKey(
        std::fopen((kPki + "/devca.key").c_str(), "re"));
    std::unique_ptr<EVP_PKEY, yxtest::redated::KeyFree> key(
        PEM_read_PrivateKey(devcaKey.get(), nullptr, nullptr, nullptr));
    // The leaf is signed again after its extensions change, or its signature would no longer match
    // its contents.
    ASSERT_GT(X509_sign(leaf.get(), key.get(), EVP_sha256()), 0);
    const std::string chain = PathOf("tls.chain.pem");
    {
        std::unique_ptr<FILE, yxtest::redated::FileClose> out(std::fopen(chain.c_str(), "we"));
        ASSERT_EQ(PEM_write_X509(out.get(), leaf.get()), 1);
    }
    // The chain file holds the leaf followed by the intermediate, the same layout as the other
    // chains.
    yxtest::WriteText(chain, yxtest::ReadText(chain) + yxtest::ReadText(kPki + "/devca.pem"));
    const std::string tls = PathOf("tls");
    yxtest::WriteBytes(tls, {'t', 'l', 's'});
    yxsSignRequest request;
    request.file = tls;
    request.keyPem = kPki + "/vendor.key";
    request.chainPem = chain;
    request.identifier = cstest::kIdentifier;
    ASSERT_EQ(yxfSignFile(request), yxeSignerStatus::Ok);
    // Expired dates and a server-only key usage: the refusal must be UntrustedChain, not anything
    // about the dates.
    EXPECT_EQ(cstest::Check(tls, cstest::VendorRequirement()), yxeSignStatus::UntrustedChain);
}

// The tool: verify accepts by default and refuses with --consider-expiration in the sentence
// that names the certificate; show prints the dates, serials and fingerprints of the chain and
// the signer's claimed signing time.
TEST_F(ValidityTest, ToolVerifiesByDefaultAndShowsTheDates)
{
    // Only the leaf is expired; the intermediate is current.
    const std::string file = SignedWithDates("expired", yxtest::yxEXPIRED, yxtest::yxCURRENT);
    const yxsToolRun plain = yxfRunTool(KELCODESIGN, {"verify", file});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, file + ": valid\n");
    const yxsToolRun asked = yxfRunTool(KELCODESIGN, {"verify", "--consider-expiration", file});
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.err, "kelcodesign: " + file + ": the signing certificate expired on " +
                             DayFromNow(yxtest::yxEXPIRED.toSeconds) + "\n");

    const yxsToolRun show = yxfRunTool(KELCODESIGN, {"show", file});
    EXPECT_EQ(show.status, 0) << show.out;
    // The first line of show is its verdict, which ignores dates just as plain verify does.
    EXPECT_EQ(show.out.substr(0, show.out.find('\n')),
              "verification: valid (signature, certificate chain, file contents and designated requirement)");
    EXPECT_NE(show.out.find("\nsigning time: " + DayFromNow(0)), std::string::npos) << show.out;
    EXPECT_NE(show.out.find(" UTC (the signer's claim)\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("\n  not after: " + DayFromNow(yxtest::yxEXPIRED.toSeconds)), std::string::npos)
        << show.out;

    // Each certificate's fingerprint and serial as the openssl command reads them.
    std::string pem = yxtest::ReadText(PathOf("expired.chain.pem"));
    const std::string endMark = "-----END CERTIFICATE-----\n";
    // The chain is split at the first END marker: the leaf comes first and the intermediate after
    // it.
    const size_t leafEnd = pem.find(endMark) + endMark.size();
    yxtest::WriteText(PathOf("leaf.pem"), pem.substr(0, leafEnd));
    yxtest::WriteText(PathOf("ca.pem"), pem.substr(leafEnd));
    for (const char* name : {"leaf.pem", "ca.pem"}) {
        const yxsToolRun fp = yxfRunTool(
            YX_TEST_OPENSSL, {"x509", "-noout", "-fingerprint", "-sha256", "-serial", "-in", PathOf(name)});
        ASSERT_EQ(fp.status, 0) << fp.err;
        // openssl prints the fingerprint line first, and the value runs from its '=' to the end of
        // that line.
        const std::string fingerprint =
            fp.out.substr(fp.out.find('=') + 1, fp.out.find('\n') - fp.out.find('=') - 1);
        EXPECT_NE(show.out.find("  sha256: " + fingerprint + "\n"), std::string::npos) << name << "\n"
                                                                                       << show.out;
        const std::string serialHex = fp.out.substr(fp.out.find("serial=") + 7, 4); // four digits: 03E9, 03EA
        // openssl prints four hex digits such as 03E9, and show must print them as 03:E9.
        const std::string serialText = serialHex.substr(0, 2) + ":" + serialHex.substr(2, 2);
        EXPECT_NE(show.out.find("  serial: " + serialText + "\n"), std::string::npos) << name << "\n"
                                                                                      << show.out;
    }
    // The signer comes first in show's list, as certificate 0.
    EXPECT_NE(show.out.find("certificate 0 (signer):\n  subject: CN = Developer ID Application"),
              std::string::npos)
        << show.out;
}

} // namespace
