// The property lists inside the built helpers, read out of the binaries and parsed by Python's
// plistlib, and the systemd units made from the same settings.
#include "helperTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

using namespace helpertest;

namespace {

// The text is built from KEL_UNINST_ID and KEL_TEAM_ID_TEXT by literal concatenation. It is the
// expected SMAuthorizedClients value and also the requirement handed to the signing tool below, so
// the embedded text and its enforcement are checked against one string.
const std::string kRequirement = "identifier \"" KEL_UNINST_ID "\" and anchor apple generic and "
                                 "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and "
                                 "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and "
                                 "certificate leaf[subject.OU] = " KEL_TEAM_ID_TEXT;

// Runs argv to its end; its output, or "" with a failure when it did not exit with 0.
std::string Output(const std::vector<std::string>& argv)
{
    Process p;
    if (!p.Start(argv)) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return "";
    }
    std::string out = p.Rest();
    const int status = p.Wait();
    EXPECT_EQ(status, 0) << argv[0] << " " << argv[1];
    // Returning "" on failure makes SectionKeys yield an empty map, so the exact comparison fails
    // and nothing tries to parse partial output.
    return status == 0 ? out : "";
}

// Top-level keys of the section's property list, each with its value as JSON.
std::map<std::string, std::string> SectionKeys(const std::string& binary, const std::string& section)
{
    const std::string dumped = FreshDir() + "/section";
    // objcopy writes the named section's raw bytes to dumped. The trailing argument is an output
    // copy of the binary that the test never reads.
    Output({"/usr/bin/objcopy", "--dump-section", section + "=" + dumped, binary, FreshDir() + "/copy"});
    // For each top-level key, Python prints the key, a tab, and json.dumps of the value. For
    // example, MachServices {id: true} prints as {"id": true}, with its default ", " and ": "
    // separators.
    const std::string json = Output(
        {"/usr/bin/python3", "-c",
         "import json, plistlib, sys\n"
         "for k, v in plistlib.load(open(sys.argv[1], 'rb')).items(): print(k + '\\t' + json.dumps(v))",
         dumped});
    std::map<std::string, std::string> keys;
    std::istringstream in(json);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        // A line without a tab still becomes a key with value "". This makes a stray line fail the
        // exact map comparison instead of vanishing.
        keys[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return keys;
}

// Only double quotes are escaped. This matches json.dumps only for text without backslashes,
// control characters or non-ASCII bytes, which it would escape.
std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        out += c == '"' ? "\\\"" : std::string(1, c);
    }
    return out + "\"";
}

class EmbeddedLists : public ::testing::TestWithParam<const char*> {};

TEST_P(EmbeddedLists, InfoListHasExactlyItsKeys)
{
    const std::map<std::string, std::string> expected = {
        {"CFBundleIdentifier", Json(KEL_HELPER_ID)},
        {"CFBundleInfoDictionaryVersion", Json("6.0")},
        {"CFBundleName", Json("keluninsthelper")},
        {"CFBundleVersion", Json("1.5")},
        {"SMAuthorizedClients", "[" + Json(kRequirement) + "]"},
    };
    // The maps must be equal, so one extra, missing or differently valued key in the section fails
    // the test.
    EXPECT_EQ(SectionKeys(GetParam(), "__info_plist"), expected);
}

TEST_P(EmbeddedLists, LaunchdListHasExactlyItsKeys)
{
    const std::map<std::string, std::string> expected = {
        {"Label", Json(KEL_HELPER_ID)},
        {"MachServices", "{" + Json(KEL_HELPER_ID) + ": true}"},
    };
    EXPECT_EQ(SectionKeys(GetParam(), "__launchd_plist"), expected);
}

// Both the installed helper and the sandbox helper must carry identical lists.
INSTANTIATE_TEST_SUITE_P(Helpers, EmbeddedLists, ::testing::Values(KEL_HELPER, KEL_SANDBOX_HELPER));

TEST(EmbeddedRequirement, AdmitsTheSignedUninstallerOnly)
{
    struct Case {
        const char* file;
        bool admitted;
    } const cases[] = {
        {KELDEMO_UNINST, true},
        {CLIENT_OTHERTEAM, false},
        {KELDEMO_UNINST_UNSIGNED, false},
    };
    for (const Case& c : cases) {
        Process tool;
        // verify must exit with 0 only for the signed uninstaller. The other team's client and the
        // unsigned build must both be refused under the same requirement.
        ASSERT_TRUE(tool.Start({KELCODESIGN, "verify", "--requirement", kRequirement, c.file}));
        tool.Rest();
        EXPECT_EQ(tool.Wait() == 0, c.admitted) << c.file;
    }
}

TEST(HelperUnits, SocketAndServiceComeFromTheSettings)
{
    const std::string unit = std::string(KEL_HELPER_GENERATED_DIR) + "/" + KEL_HELPER_ID;
    const std::string socket = ReadText(unit + ".socket");
    const std::string service = ReadText(unit + ".service");
    // Searching with a newline on each side requires the setting to be a whole line of the
    // generated unit, not part of a longer value.
    EXPECT_NE(socket.find("\nListenSequentialPacket=" KEL_RUN_DIR_TEXT "/" KEL_HELPER_ID "\n"),
              std::string::npos)
        << socket;
    EXPECT_NE(service.find("\nExecStart=" KEL_HELPER_INSTALLED "\n"), std::string::npos) << service;
    EXPECT_NE(service.find("\nRequires=" KEL_HELPER_ID ".socket\n"), std::string::npos) << service;
}

} // namespace
