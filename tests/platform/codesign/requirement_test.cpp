// Requirement texts against one really signed file (vendor identity: leaf, developer CA, root):
// what each clause kind establishes, how they combine, and texts that must not parse.
#include "codesign_fixture.h"

#include <cctype>

using namespace yx::plat;

namespace {

// SetUp signs a fresh sample with the vendor identity and opens it as static code, so every text
// in these tests is checked against that one file; a failed ASSERT here ends SetUp, and gtest then
// skips the test body, so m_code is never used while null.
class RequirementTest : public cstest::SigningTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        const std::string path = SignedSample("vendor");
        ASSERT_EQ(yxcStaticCode::CreateWithPath(path, m_code), yxeSignStatus::Ok);
    }
    // Owned static code of the vendor-signed sample; each test makes its own, and every case in
    // that test checks against it.
    std::unique_ptr<yxcStaticCode> m_code;
};

// Pairs a requirement text with the status CheckValidity must return for the vendor-signed sample.
struct Case {
    std::string text;
    yxeSignStatus expected;
};

// Short alias for the vendor team, which the subject.OU cases compare against exactly, case and
// length included.
const std::string kT = cstest::kTeam;
// The cases show where each extension sits on this chain: kAppMarker is on the leaf (slot 0) only,
// kCaMarker on slot 1 only, and basic constraints on the root, which is slot 2.
const std::string kAppMarker = "1.2.840.113635.100.6.1.13";
const std::string kCaMarker = "1.2.840.113635.100.6.2.6";
const std::string kBasicConstraints = "2.5.29.19";

// Casting to unsigned char before std::tolower matters because passing a negative char value to
// tolower is undefined behaviour.
std::string Lower(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Wraps the anchor clause in depth pairs of parentheses, e.g. Nested(2) gives "((anchor apple
// generic))"; Nested(16) must hold and Nested(17) must not parse, which pins the nesting bound.
std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '(') + "anchor apple generic" +
           std::string(static_cast<size_t>(depth), ')');
}

} // namespace

// "ok" means the text parses and holds for the sample; "no" means it parses but the clause is
// false, which is RequirementFailed rather than BadRequirement.
TEST_F(RequirementTest, EachClauseKindAndHowClausesCombine)
{
    const yxeSignStatus ok = yxeSignStatus::Ok;
    const yxeSignStatus no = yxeSignStatus::RequirementFailed;
    // Worked precedence: "x and y or anchor" is read as "(x and y) or anchor", so it holds, while
    // "x and (y or anchor)" does not. "certificate 3" names a slot past the three-certificate
    // chain and fails instead of being refused. "anchor apple generic" is 20 characters, so the
    // padded text is exactly yxREQUIREMENT_MAX long and still parses.
    const Case cases[] = {
        // identifier: exact and case-sensitive
        {"identifier \"" + cstest::kIdentifier + "\"", ok},
        {"identifier \"com.example.keluninsT\"", no},
        {"identifier \"com.example\"", no},
        {"identifier \"" + cstest::kIdentifier + ".x\"", no},
        // anchor
        {"anchor apple generic", ok},
        // extension presence, by slot along the verified chain
        {"certificate leaf[field." + kAppMarker + "]", ok},
        {"certificate 0[field." + kAppMarker + "] /* exists */", ok},
        {"certificate 1[field." + kAppMarker + "]", no},
        {"certificate 1[field." + kCaMarker + "] /* exists */", ok},
        {"certificate leaf[field." + kCaMarker + "]", no},
        {"certificate root[field." + kCaMarker + "]", no},
        {"certificate root[field." + kBasicConstraints + "]", ok},
        {"certificate 2[field." + kBasicConstraints + "]", ok},
        {"certificate 3[field." + kBasicConstraints + "]", no},
        {"certificate leaf[field.1.2.3.4]", no},
        // organisational unit
        {"certificate leaf[subject.OU] = " + kT, ok},
        {"certificate leaf[subject.OU] = \"" + kT + "\"", ok},
        {"certificate leaf[subject.OU] = " + Lower(kT), no},
        {"certificate leaf[subject.OU] = " + kT.substr(1), no},
        {"certificate 1[subject.OU] = " + kT, no},
        // and / or / parentheses: "and" binds tighter
        {"anchor apple generic and identifier \"x\"", no},
        {"identifier \"x\" or anchor apple generic", ok},
        {"identifier \"x\" and identifier \"y\" or anchor apple generic", ok},
        {"identifier \"x\" and (identifier \"y\" or anchor apple generic)", no},
        {"anchor apple generic or identifier \"x\" and identifier \"y\"", ok},
        {"(anchor apple generic or identifier \"x\") and identifier \"y\"", no},
        {"identifier \"x\" or identifier \"y\" or identifier \"z\"", no},
        {Nested(16), ok},
        // blanks, comments and the designated prefix
        {"designated => anchor apple generic", ok},
        {"  anchor\t/* a */apple\n generic /**/ ", ok},
        {"anchor apple generic" + std::string(yxREQUIREMENT_MAX - 20, ' '), ok},
        // the complete forms
        {cstest::VendorRequirement(), ok},
        {yxfDefaultRequirement(cstest::kIdentifier, kT), ok},
        {yxfDefaultRequirement("com.example.other", kT), no},
        {yxfDefaultRequirement(cstest::kIdentifier, "OTHERTEAM9"), no},
    };
    // The text is streamed with each failure, so a broken case names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(m_code->CheckValidity(c.text), c.expected) << c.text;
    }
}

// Every text here must be refused as BadRequirement. It must never be evaluated, which would give
// RequirementFailed or Ok.
TEST_F(RequirementTest, TextsOutsideTheGrammarDoNotParse)
{
    // Keywords are case-sensitive. Quoted strings may not be empty or hold raw newlines. An OID
    // needs at least two arcs, with a first arc other than 3 and no leading zeros. Slots take no
    // leading zeros. The explicit std::string length keeps the embedded NUL, so the parser sees
    // it. The padded text is 20 + yxREQUIREMENT_MAX - 19 characters, one over the bound.
    const std::string texts[] = {
        "",
        "   ",
        "/* only a comment */",
        "anchor apple",
        "anchor apple generic and",
        "and anchor apple generic",
        "anchor apple generic or",
        "anchor apple generic anchor apple generic",
        "(anchor apple generic",
        "anchor apple generic)",
        "()",
        "ANCHOR apple generic",
        "anchor trusted",
        "not anchor apple generic",
        "! anchor apple generic",
        "anchor apple generic /* unterminated",
        "designated anchor apple generic",
        "designated => designated => anchor apple generic",
        "designated =>",
        "identifier",
        "identifier com.example.keluninst",
        "identifier \"\"",
        "identifier \"unterminated",
        "identifier \"bad\\escape\"",
        "identifier \"a\nb\"",
        "certificate leaf",
        "certificate leaf field.1.2",
        "certificate leaf[field.]",
        "certificate leaf[field.1]",
        "certificate leaf[field.3.1]",
        "certificate leaf[field.1.02]",
        "certificate leaf[field.1..2]",
        "certificate leaf[field.1.2.]",
        "certificate leaf[field.1.2a]",
        "certificate leaf[field.1.2] = x",
        "certificate leaf[field.1.2",
        "certificate leaf[subject.OU]",
        "certificate leaf[subject.OU] =",
        "certificate leaf[subject.OU] = \"\"",
        "certificate leaf[subject.OU] => x",
        "certificate leaf[subject.CN] = x",
        "certificate leaf[subject.ou] = x",
        "certificate middle[field.1.2]",
        "certificate 01[field.1.2]",
        "certificate 100[field.1.2]",
        "certificate -1[field.1.2]",
        "certificate [field.1.2]",
        "info[CFBundleVersion] = 1",
        "cdhash H\"00\"",
        "entitlement[\"x\"] exists",
        "anchor apple generic; identifier \"x\"",
        std::string("anchor apple generic\0 or identifier \"x\"", 40),
        Nested(17),
        "anchor apple generic" + std::string(yxREQUIREMENT_MAX - 19, ' '),
        std::string(100000, '('),
    };
    for (const std::string& text : texts) {
        // substr keeps the message readable for the 100000-character case.
        EXPECT_EQ(m_code->CheckValidity(text), yxeSignStatus::BadRequirement) << text.substr(0, 80);
    }
}

// A failure says which clause failed (descending through "and", a whole "or"), and a text that
// does not parse says where; success leaves why alone, and no caller has to ask why.
TEST_F(RequirementTest, FailuresNameTheClauseAndThePosition)
{
    // A clause that holds for the sample, used to build texts where only another clause fails.
    const std::string id = "identifier \"" + cstest::kIdentifier + "\"";
    const struct {
        std::string text;
        yxeSignStatus expected;
        // Seeded as "stale" before each call, so "stale" here means the call must not write the
        // explanation.
        std::string why; // as it reads afterwards, having been "stale" before
    } cases[] = {
        {id + " and certificate leaf[subject.OU] = NOTUS", yxeSignStatus::RequirementFailed,
         "the signature is valid but does not meet the requirement: the clause \"certificate "
         "leaf[subject.OU] = "
         "NOTUS\" does not hold"},
        {"designated => anchor apple generic and (" + id + " and certificate 2[field." + kAppMarker +
             "] /* exists */) and " + id,
         yxeSignStatus::RequirementFailed,
         "the signature is valid but does not meet the requirement: the clause \"certificate 2[field." +
             kAppMarker + "]\" does not hold"},
        {"anchor apple generic and (identifier \"a\" or identifier \"b\")", yxeSignStatus::RequirementFailed,
         "the signature is valid but does not meet the requirement: the clause \"identifier \"a\" or "
         "identifier "
         "\"b\"\" does not hold"},
        {"anchor apple generic and identifer \"x\"", yxeSignStatus::BadRequirement,
         "the requirement text is not valid at character 26 (at \"identifer \"x\"\")"},
        {"(anchor apple generic", yxeSignStatus::BadRequirement,
         "the requirement text is not valid at character 22 (at its end)"},
        {"certificate leaf[subject.OU] = \"unterminated", yxeSignStatus::BadRequirement,
         "the requirement text is not valid at character 32 (at \"\"unterminated\")"},
        {id, yxeSignStatus::Ok, "stale"},
    };
    // In the second case, the whole "and" chain is descended and only the false slot-2 clause is
    // quoted, without its comment. In the third, a false "or" is quoted whole. Positions are
    // 1-based: "anchor apple generic and " is 25 characters, so the misspelled word starts at 26,
    // and "(anchor apple generic" is 21, so its end is 22.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why = "stale";
        EXPECT_EQ(m_code->CheckValidityWithOptions(c.text, yxsCheckOptions(), &why), c.expected);
        EXPECT_EQ(why, c.why);
        // Without the out-pointer the same status must come back.
        EXPECT_EQ(m_code->CheckValidityWithOptions(c.text, yxsCheckOptions()), c.expected);
        std::string textWhy = "stale";
        // yxfCheckRequirementText only parses, so it is true even for texts whose clause fails on
        // this file.
        EXPECT_EQ(yxfCheckRequirementText(c.text, &textWhy), c.expected != yxeSignStatus::BadRequirement);
        // It fills why only on a parse failure, with the same message as the full check.
        EXPECT_EQ(textWhy, c.expected == yxeSignStatus::BadRequirement ? c.why : "stale");
        EXPECT_EQ(yxfCheckRequirementText(c.text), c.expected != yxeSignStatus::BadRequirement);
    }
}
