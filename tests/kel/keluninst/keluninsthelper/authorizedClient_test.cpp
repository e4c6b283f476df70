// Reading the authorized-client requirement out of an Info property list.
#include "kelAuthorizedClient.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plist wraps the given entries in the XML declaration, the doctype and one top-level plist and
// dict, so each case varies only the keys; the "not XML" and "no plist" cases skip it to break the
// wrapper itself.
std::string Plist(const std::string& dict)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           dict + "</dict>\n</plist>\n";
}

const std::string kName = "<key>CFBundleName</key><string>keluninsthelper</string>\n";
// kClients is a one-element array that holds the requirement text; concatenating it with kName
// puts it first, after another key, or twice.
const std::string kClients = "<key>SMAuthorizedClients</key><array><string>identifier \"a.b\" and anchor "
                             "apple generic</string></array>\n";

TEST(AuthorizedClient, ReadsTheOneRequirement)
{
    // Each case gives the input, whether the read must succeed and the requirement it must yield;
    // any array that is not exactly one non-empty string, any misplaced key and any nesting is a
    // failure.
    struct Case {
        const char* what;
        std::string plist;
        bool ok;
        std::string requirement;
    } const cases[] = {
        {"after another key", Plist(kName + kClients), true, "identifier \"a.b\" and anchor apple generic"},
        {"first key", Plist(kClients + kName), true, "identifier \"a.b\" and anchor apple generic"},
        {"escaped quotes",
         Plist("<key>SMAuthorizedClients</key><array><string>identifier &quot;x&quot;</string></array>"),
         true, "identifier \"x\""},
        {"no such key", Plist(kName), false, ""},
        {"key twice", Plist(kClients + kName + kClients), false, ""},
        {"two strings",
         Plist("<key>SMAuthorizedClients</key><array><string>a</string><string>b</string></array>"), false,
         ""},
        {"empty array", Plist("<key>SMAuthorizedClients</key><array></array>"), false, ""},
        {"empty string", Plist("<key>SMAuthorizedClients</key><array><string></string></array>"), false, ""},
        {"string, not array", Plist("<key>SMAuthorizedClients</key><string>a</string>"), false, ""},
        {"key without value", Plist("<key>SMAuthorizedClients</key>"), false, ""},
        {"value without key", Plist("<string>a</string>" + kClients), false, ""},
        {"in a nested dict only", Plist("<key>X</key><dict>" + kClients + "</dict>"), false, ""},
        {"not XML", "<plist><dict><key>SMAuthorizedClients</key", false, ""},
        {"no plist", "<dict>" + kClients + "</dict>", false, ""},
    };
    for (const Case& c : cases) {
        // The "untouched" sentinel shows that a failed read leaves the output string as it was,
        // instead of clearing it or filling it partly.
        std::string out = "untouched";
        EXPECT_EQ(kelfGetAuthorizedClient(c.plist.data(), c.plist.size(), out), c.ok) << c.what;
        // The "escaped quotes" case expects &quot; to come back as a plain quote, so the
        // requirement is returned with its XML entities decoded.
        EXPECT_EQ(out, c.ok ? c.requirement : "untouched") << c.what;
    }
}

TEST(AuthorizedClient, RefusesEmptyAndOversizedLists)
{
    std::string out;
    EXPECT_FALSE(kelfGetAuthorizedClient(nullptr, 0, out));
    // The padding alone is kelMAX_PLIST_SIZE bytes, so with the wrapper and keys the list is over
    // the limit even though it holds a valid requirement.
    std::string big =
        Plist(kClients + "<key>Pad</key><string>" + std::string(kelMAX_PLIST_SIZE, 'x') + "</string>");
    EXPECT_FALSE(kelfGetAuthorizedClient(big.data(), big.size(), out));
    // Both refusals, the null buffer and the oversized list, leave out empty.
    EXPECT_TRUE(out.empty());
    // The same list within the limit is read.
    const std::string fits = Plist(kClients);
    // The same key in a small list is read, so the refusal above comes from the size alone.
    EXPECT_TRUE(kelfGetAuthorizedClient(fits.data(), fits.size(), out));
}

} // namespace
