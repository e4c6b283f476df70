// Certificate profiles as real code-signing vendors issue them, made here with the openssl
// command under a root of the test's own: critical platform markers on the leaf and the CA,
// unknown critical extensions, and subjects with more than one organisational unit.
#include "codesign_fixture.h"
#include "yxTestRunTool.h"

#include <map>

using namespace yx::plat;

namespace {

// Extension sections, one per profile.
const char kConfig[] = R"([req]
distinguished_name = dn
prompt = no
[dn]
[root_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ca_ext]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.2.6 = critical, DER:05:00
[ca_unknown_ext]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.2.6 = critical, DER:05:00
1.3.6.1.4.1.55555.1 = critical, DER:05:00
[leaf_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.1.13 = critical, DER:05:00
[leaf_other_marker_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.1.13 = critical, DER:05:00
1.2.840.113635.100.6.99.1 = critical, DER:05:00
[leaf_unknown_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.1.13 = critical, DER:05:00
1.3.6.1.4.1.55555.2 = critical, DER:05:00
[leaf_beside_arc_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.1.13 = critical, DER:05:00
1.2.840.113635.100.61.1 = critical, DER:05:00
)";

// Builds one private certificate tree for the whole suite and signs sample files with its leaves;
// each test then checks those signatures with that tree's root as the anchor.
class CertificateProfileTest : public cstest::SigningTest {
protected:
    static void SetUpTestSuite()
    {
        // The folder lives for the whole suite and is deleted in TearDownTestSuite; if this ASSERT
        // fails the function returns early with s_made still false.
        s_pki = new yxtest::TempDir("yxprofiles-");
        ASSERT_TRUE(s_pki->Ok());
        // The same file serves as -config for the requests and as -extfile for the issued
        // certificates, each picking its extension section by name.
        s_pki->Write("pki.cnf", kConfig);
        const std::string team = cstest::kTeam;
        // Order matters: each issuer's key and certificate must exist before anything it signs,
        // and && stops at the first failed command, leaving s_made false. The three team profiles
        // differ only in where the team stands among the organisational units.
        s_made =
            Cert("root", "/O=Profile Test/CN=Profile Test Root", "", "root_ext") &&
            Cert("ca", "/O=Profile Test/CN=Developer ID Certification Authority", "root", "ca_ext") &&
            Cert("ca-unknown", "/O=Profile Test/CN=Another Certification Authority", "root",
                 "ca_unknown_ext") &&
            Leaf("plain", "/CN=Developer ID Application: Vendor/OU=" + team + "/O=Vendor", "ca",
                 "leaf_ext") &&
            Leaf("team-first", "/CN=Developer ID Application: Vendor/OU=" + team + "/OU=Engineering/O=Vendor",
                 "ca", "leaf_ext") &&
            Leaf("team-second",
                 "/CN=Developer ID Application: Vendor/OU=Engineering/OU=" + team + "/O=Vendor", "ca",
                 "leaf_ext") &&
            Leaf("other-marker", "/CN=Developer ID Application: Vendor/OU=" + team + "/O=Vendor", "ca",
                 "leaf_other_marker_ext") &&
            Leaf("unknown", "/CN=Developer ID Application: Vendor/OU=" + team + "/O=Vendor", "ca",
                 "leaf_unknown_ext") &&
            Leaf("beside-arc", "/CN=Developer ID Application: Vendor/OU=" + team + "/O=Vendor", "ca",
                 "leaf_beside_arc_ext") &&
            Leaf("under-unknown-ca", "/CN=Developer ID Application: Vendor/OU=" + team + "/O=Vendor",
                 "ca-unknown", "leaf_ext");
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }
    void SetUp() override
    {
        SigningTest::SetUp();
        // Every test fails with this message when the tree is missing, instead of failing later on
        // absent files.
        ASSERT_TRUE(s_made) << "the openssl command could not make the test certificates";
    }

    static std::string PkiPath(const std::string& name) { return s_pki->PathOf(name); }
    // The root's PEM text serves as the anchor in library calls; the tool is given the file's path
    // instead.
    static std::string RootPem() { return yxtest::ReadText(PkiPath("root.pem")); }

    // A sample file signed with the profile's key and chain, with its default requirement.
    std::string SignedWith(const std::string& profile)
    {
        const std::string path = PathOf(profile);
        // 4000 bytes of 0x5a, written under the profile's name in the test's own folder, so each
        // profile signs a separate file.
        yxtest::WriteBytes(path, std::vector<uint8_t>(4000, 0x5a));
        yxsSignRequest request;
        request.file = path;
        request.keyPem = PkiPath(profile + ".key");
        request.chainPem = PkiPath(profile + ".chain.pem");
        request.identifier = cstest::kIdentifier;
        // No requirement is set, so the signer writes its default one. EXPECT lets the function go
        // on and return the path, so the later checks report the failure too.
        EXPECT_EQ(yxfSignFile(request), yxeSignerStatus::Ok) << profile;
        return path;
    }

private:
    // Makes a key and a certificate for name: self-signed when issuer is empty, otherwise a
    // request signed with the issuer's key. Returns false at the first command that fails.
    static bool Cert(const std::string& name, const std::string& subject, const std::string& issuer,
                     const std::string& section)
    {
        // The openssl program is named by path because cstest::Run starts it with posix_spawn,
        // which does not search PATH.
        const std::string openssl = YX_TEST_OPENSSL;
        const std::string key = PkiPath(name + ".key");
        const std::string pem = PkiPath(name + ".pem");
        const std::string cnf = PkiPath("pki.cnf");
        if (!cstest::Run({openssl, "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                          "-out", key})) {
            return false;
        }
        if (issuer.empty()) {
            // The root always takes serial 1, and its extensions come from section through
            // -config.
            return cstest::Run({openssl, "req", "-new", "-x509", "-key", key, "-subj", subject, "-days", "30",
                                "-sha256", "-set_serial", "1", "-config", cnf, "-extensions", section, "-out",
                                pem});
        }
        // The request carries only the subject; its extensions are added from section when the
        // issuer signs it.
        const std::string csr = PkiPath(name + ".csr");
        // Serials count up from s_serial: the first issued certificate gets 2, so ca is 2,
        // ca-unknown 3, plain 4, and none repeats the root's 1.
        return cstest::Run(
                   {openssl, "req", "-new", "-key", key, "-subj", subject, "-config", cnf, "-out", csr}) &&
               cstest::Run({openssl,
                            "x509",
                            "-req",
                            "-in",
                            csr,
                            "-CA",
                            PkiPath(issuer + ".pem"),
                            "-CAkey",
                            PkiPath(issuer + ".key"),
                            "-days",
                            "30",
                            "-sha256",
                            "-set_serial",
                            std::to_string(++s_serial),
                            "-extfile",
                            cnf,
                            "-extensions",
                            section,
                            "-out",
                            pem});
    }
    // A leaf and its chain file: the leaf, then its CA.
    static bool Leaf(const std::string& name, const std::string& subject, const std::string& issuer,
                     const std::string& section)
    {
        // The chain file holds no root; the root reaches the checks only as the anchor. If the
        // certificate fails, no chain file is written.
        return Cert(name, subject, issuer, section) &&
               yxtest::WriteText(PkiPath(name + ".chain.pem"),
                                 yxtest::ReadText(PkiPath(name + ".pem")) +
                                     yxtest::ReadText(PkiPath(issuer + ".pem")));
    }

    static yxtest::TempDir* s_pki;
    static bool s_made;
    static int s_serial;
};

yxtest::TempDir* CertificateProfileTest::s_pki = nullptr;
bool CertificateProfileTest::s_made = false;
// Starts at the root's serial, 1, because each issued certificate takes the value after
// incrementing.
int CertificateProfileTest::s_serial = 1;

} // namespace

// Platform markers count as facts, however they are marked; any other critical extension that
// nothing here understands refuses the chain, wherever in it the extension sits.
TEST_F(CertificateProfileTest, CriticalExtensionsOnlyUnderThePlatformArcAreAccepted)
{
    // Every leaf and CA section carries the two markers VendorRequirement asks for, so only the
    // extra critical extension decides each result. The beside-arc extension begins with the same
    // characters as the arc but differs in a component, so it must count as unknown.
    const struct {
        const char* profile;
        yxeSignStatus expected;
    } cases[] = {
        {"plain", yxeSignStatus::Ok},                        // critical markers on leaf and CA
        {"other-marker", yxeSignStatus::Ok},                 // another critical marker of the arc
        {"unknown", yxeSignStatus::UntrustedChain},          // an unknown critical one on the leaf
        {"under-unknown-ca", yxeSignStatus::UntrustedChain}, // ... and on the CA
        {"beside-arc", yxeSignStatus::UntrustedChain},       // 1.2.840.113635.100.61 is not the arc
    };
    // SCOPED_TRACE names the profile in any failure; a failed ASSERT ends the whole test, not just
    // this case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const std::string path = SignedWith(c.profile);
        std::unique_ptr<yxcStaticCode> code;
        ASSERT_EQ(yxcStaticCode::CreateWithPath(path, code), yxeSignStatus::Ok);
        EXPECT_EQ(code->CheckValidityWithAnchor(cstest::VendorRequirement(), RootPem()), c.expected);
        // The signing tool says the same, in its sentence.
        const yxsToolRun verify =
            yxfRunTool(KELCODESIGN, {"verify", "--requirement", cstest::VendorRequirement(), "--anchor",
                                     PkiPath("root.pem"), path});
        if (c.expected == yxeSignStatus::Ok) {
            EXPECT_EQ(verify.status, 0) << verify.err;
        } else {
            // The tool must agree with the library: exit 0 for a good signature, otherwise exit 1
            // and exactly this one line on standard error.
            EXPECT_EQ(verify.status, 1);
            EXPECT_EQ(verify.err, "kelcodesign: " + path + ": signed by an untrusted certificate chain\n");
        }
    }
}

// The team is the leaf's first organisational unit: in the requirement made at signing, in the
// signing information, in what the tool shows, and in requirement matching.
TEST_F(CertificateProfileTest, TheTeamIsTheFirstOrganisationalUnit)
{
    // team is what the signature should name; againstVendor is the result against
    // VendorRequirement, which demands kTeam as the leaf's organisational unit. For team-second
    // the team read is Engineering, so the vendor requirement fails while the file's own
    // requirement, which names Engineering, still holds.
    const struct {
        const char* profile;
        std::string team;
        yxeSignStatus againstVendor;
    } cases[] = {
        {"plain", cstest::kTeam, yxeSignStatus::Ok},
        {"team-first", cstest::kTeam, yxeSignStatus::Ok},
        {"team-second", "Engineering", yxeSignStatus::RequirementFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const std::string path = SignedWith(c.profile);
        std::unique_ptr<yxcStaticCode> code;
        ASSERT_EQ(yxcStaticCode::CreateWithPath(path, code), yxeSignStatus::Ok);
        // RequirementFailed here means the chain is trusted and only the organisational unit
        // differs.
        EXPECT_EQ(code->CheckValidityWithAnchor(cstest::VendorRequirement(), RootPem()), c.againstVendor);
        yxSigningInformation claimed;
        code->CopyClaimedInformation(claimed);
        EXPECT_EQ(claimed[yxSIGN_INFO_TEAMID], c.team);
        // The requirement stored at signing is the default for the identifier and that same team.
        EXPECT_EQ(claimed[yxSIGN_INFO_REQUIREMENTS], yxfDefaultRequirement(cstest::kIdentifier, c.team));
        // Its own designated requirement holds: the team it names is the one matched.
        EXPECT_EQ(code->CheckValidityWithAnchor(claimed[yxSIGN_INFO_REQUIREMENTS], RootPem()),
                  yxeSignStatus::Ok);

        // The team must appear in the show output as a whole line; the newlines on both sides keep
        // a longer line that merely contains it from matching.
        const yxsToolRun show = yxfRunTool(KELCODESIGN, {"show", path});
        EXPECT_NE(show.out.find("\nteamid: " + c.team + "\n"), std::string::npos) << show.out;
    }
}
