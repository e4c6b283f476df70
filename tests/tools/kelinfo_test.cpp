// kelinfo end to end on a real folder tree and the built, signed vendor module: create, show,
// verify, version records; and the helper's integrity check reading what the tool wrote.
#include "kelDefine.h"
#include "kelTestNames.h"
#include "kelcCrypto.h"
#include "kelcUtil.h"
#include "yxTestHostileNames.h"
#include "yxTestJson.h"
#include "yxTestRunTool.h"
#include "yxTestTempDir.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A sample product tree: kelinfo create records whatever tree it is given.
const std::string kUninst = "KEL/keluninst.app/Contents/MacOS/keluninst";

std::string Sha256Hex(const std::string& bytes)
{
    if (bytes.empty()) {
        return ""; // the product's hash of an empty file
    }
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    char two[3];
    for (const unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

void Write(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class KelinfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Ok());
        m_module = m_dir.PathOf(keltest::kModuleFile);
        fs::copy_file(ZQCF_PATH, m_module);
        m_product = m_dir.PathOf("prod");
        m_info = m_product + "/" + keltest::kInfoFile;
        for (const auto& [name, bytes] : m_files) {
            Write(m_product + "/" + name, bytes);
        }
        fs::create_symlink("top.txt", m_product + "/link"); // not a product file
    }
    void TearDown() override { yxcZqCryptoManager::FreeInstance(); }

    yxsToolRun Kelinfo(std::vector<std::string> args)
    {
        args.insert(args.begin(), "--module=" + m_module);
        return yxfRunTool(KELINFO, args);
    }
    std::string P(const std::string& name) const { return m_product + "/" + name; }
    std::string Hash(const std::string& name) const { return Sha256Hex(m_files.at(name)); }

    yxtest::TempDir m_dir{"kelinfo_test_"};
    std::string m_module;
    std::string m_product;
    std::string m_info;
    std::map<std::string, std::string> m_files = {
        {kUninst, "uninstaller bytes"},
        {"Payload/readme.txt", "read me\n"},
        {"Payload/sub/deep.txt", "deep\n"},
        {"top.txt", "top"},
        {"empty", ""},
    };
};

} // namespace

TEST_F(KelinfoTest, RoundTrip)
{
    const yxsToolRun create = Kelinfo({"create", "--root", m_product, "--output", m_info, "--program",
                                       "keluninst=KEL", "--program=payload=Payload", "--version", "1.5.0.0"});
    ASSERT_EQ(create.status, 0) << create.err;
    EXPECT_EQ(create.out + create.err, "");

    // Folders in name order, files in name order; the root's files under the root's name.
    const std::string v = "0001.0005.0000.0000";
    const yxsToolRun list = Kelinfo({"show", "--list", m_info});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "prod\tempty\t" + v +
                            "\t\n"
                            "prod\ttop.txt\t" +
                            v + "\t" + Hash("top.txt") +
                            "\n"
                            "keluninst\t" +
                            kUninst + "\t" + v + "\t" + Hash(kUninst) +
                            "\n"
                            "payload\tPayload/readme.txt\t" +
                            v + "\t" + Hash("Payload/readme.txt") +
                            "\n"
                            "payload\tPayload/sub/deep.txt\t" +
                            v + "\t" + Hash("Payload/sub/deep.txt") + "\n");

    const yxsToolRun show = Kelinfo({"show", m_info});
    EXPECT_EQ(show.status, 0);
    EXPECT_NE(show.out.find("<version>" + v + "</version>"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("<directory_info name=\"keluninst\" path=\"KEL/keluninst.app/Contents/MacOS\">"),
              std::string::npos)
        << show.out;

    const yxsToolRun clean = Kelinfo({"verify", m_info});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out,
              "OK empty\nOK top.txt\nOK " + kUninst + "\nOK Payload/readme.txt\nOK Payload/sub/deep.txt\n");
    EXPECT_EQ(Kelinfo({"verify", "--changed", m_info}).out, "");

    // The helper's own check reads the tool's file.
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(m_module);
    ASSERT_NE(manager, nullptr);
    {
        kelcUtil util(manager);
        EXPECT_TRUE(util.CheckIntegrity(P(kUninst), "keluninst"));
        EXPECT_TRUE(util.CheckIntegrity(P("Payload/readme.txt"), "payload"));
        EXPECT_FALSE(util.CheckIntegrity(P(kUninst), "payload"));
    }

    // Change one file, remove another.
    Write(P("Payload/readme.txt"), "read me, changed\n");
    ASSERT_EQ(unlink(P("Payload/sub/deep.txt").c_str()), 0);
    const yxsToolRun dirty = Kelinfo({"verify", m_info});
    EXPECT_EQ(dirty.status, 1);
    EXPECT_EQ(dirty.out, "OK empty\nOK top.txt\nOK " + kUninst +
                             "\nFAILED Payload/readme.txt\nMISSING Payload/sub/deep.txt\n");
    const yxsToolRun changed = Kelinfo({"verify", "--changed", m_info});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "FAILED Payload/readme.txt\nMISSING Payload/sub/deep.txt\n");

    // A sub_hash of the new content is accepted in place of the hash.
    {
        kelcCrypto crypto(manager);
        std::string text;
        ASSERT_TRUE(crypto.DecryptFileToString(m_info, text));
        const std::string entry = "<file_info name=\"readme.txt\"";
        const size_t at = text.find(entry);
        ASSERT_NE(at, std::string::npos) << text;
        text.insert(at + entry.size(), " sub_hash=\"" + Sha256Hex("read me, changed\n") + "\"");
        ASSERT_TRUE(crypto.EncryptStringToFile(text, m_info));
    }
    const yxsToolRun subHash = Kelinfo({"verify", "--changed", m_info});
    EXPECT_EQ(subHash.status, 1);
    EXPECT_EQ(subHash.out, "MISSING Payload/sub/deep.txt\n");
    Write(P("Payload/sub/deep.txt"), m_files.at("Payload/sub/deep.txt"));
    EXPECT_EQ(Kelinfo({"verify", "--changed", m_info}).status, 0);

    // Only the information file was written beside the tree: no temporary left over.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(m_product)) {
        top.push_back(entry.path().filename().string());
    }
    std::vector<std::string> expected = {"KEL", "Payload", "empty", keltest::kInfoFile, "link", "top.txt"};
    std::sort(top.begin(), top.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(top, expected);
}

TEST_F(KelinfoTest, VersionRecords)
{
    // Readers reject a folder entry left without files, and a new record goes to the last
    // folder entry scanned: the removed and re-added record is in the last folder, which
    // keeps a second file.
    Write(P("Payload/sub/other.txt"), "other");
    ASSERT_EQ(
        Kelinfo({"create", "--root", m_product, "--output", m_info, "--program", "keluninst=KEL"}).status, 0);
    const std::string uninst = P(kUninst);
    const std::string deep = P("Payload/sub/deep.txt");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } steps[] = {
        {{"version", "get", uninst}, 0, "0001.0000.0000.0000\n"},
        {{"version", "up", "--program", "keluninst", uninst, "minor"}, 0, ""},
        {{"version", "up", uninst, "revision"}, 0, ""},
        {{"version", "get", uninst}, 0, "0001.0001.0000.0001\n"},
        {{"version", "set", uninst, "2.0.0.7"}, 0, ""},
        {{"version", "get", "--program=keluninst", uninst}, 0, "0002.0000.0000.0007\n"},
        {{"version", "get", "--program=payload", uninst}, 1, ""},
        {{"version", "remove", deep}, 0, ""},
        {{"version", "get", deep}, 1, ""},
        {{"version", "remove", deep}, 0, ""}, // nothing to remove is not an error
        {{"version", "set", deep, "3.1.0.0"}, 0, ""},
        {{"version", "get", deep}, 0, "0003.0001.0000.0000\n"},
        {{"version", "get", m_info}, 0, "0001.0000.0000.0000\n"}, // the installation's own version
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args[0] + " " + step.args[1] + " " + step.args.back());
        const yxsToolRun run = Kelinfo(step.args);
        EXPECT_EQ(run.status, step.status) << run.err;
        EXPECT_EQ(run.out, step.out);
        EXPECT_EQ(run.err.empty(), step.status == 0) << run.err;
    }
    // A version is vouched for only while the file matches its recorded hash; set re-records it.
    Write(uninst, "another uninstaller");
    EXPECT_EQ(Kelinfo({"version", "get", uninst}).status, 1);
    EXPECT_EQ(Kelinfo({"version", "up", uninst, "major"}).status, 1);
    EXPECT_EQ(Kelinfo({"version", "set", uninst, "4.0.0.0"}).status, 0);
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(m_module);
    ASSERT_NE(manager, nullptr);
    kelcUtil util(manager);
    EXPECT_TRUE(util.CheckIntegrity(uninst, "keluninst"));
}

// Both forms of show read the information file as the helper does: a genuine file beyond the
// size cap or nesting deeper than the nesting cap is refused, never decrypted whole and printed.
TEST_F(KelinfoTest, ShowReadsTheInformationFileWithinItsBounds)
{
    ASSERT_EQ(Kelinfo({"create", "--root", m_product, "--output", m_info}).status, 0);
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(m_module);
    ASSERT_NE(manager, nullptr);
    kelcCrypto crypto(manager);
    std::string original;
    ASSERT_TRUE(crypto.DecryptFileToString(m_info, original));
    const size_t end = original.rfind("</policy>");
    ASSERT_NE(end, std::string::npos) << original;

    std::string nested; // with "policy" around it, one level more than the cap
    for (uint32_t i = 0; i < kel::cmn::kelINFO_NESTING_MAX; ++i) {
        nested = "<n>" + nested + "</n>";
    }
    const struct {
        const char* what;
        std::string inserted;
        bool readable;
    } cases[] = {
        {"a comment", "<!-- within the bounds -->", true},
        {"a comment that takes it over the size cap",
         "<!--" + std::string(kel::cmn::kelINFO_FILE_MAX, 'x') + "-->", false},
        {"nesting one level over the cap", nested, false},
    };
    for (const auto& c : cases) {
        std::string text = original;
        text.insert(end, c.inserted);
        ASSERT_TRUE(crypto.EncryptStringToFile(text, m_info)) << c.what;
        for (const bool list : {false, true}) {
            const yxsToolRun show = list ? Kelinfo({"show", "--list", m_info}) : Kelinfo({"show", m_info});
            EXPECT_EQ(show.status, c.readable ? 0 : 2) << c.what << (list ? ", --list" : "");
            if (!c.readable) {
                EXPECT_TRUE(show.out.empty()) << c.what << ": " << show.out.size() << " bytes printed";
                EXPECT_NE(show.err.find("cannot be decrypted and read"), std::string::npos) << show.err;
            } else if (!list) {
                EXPECT_EQ(show.out, text) << c.what;
            }
        }
    }
}

TEST_F(KelinfoTest, FailuresSayWhyAndLeaveNothing)
{
    const std::string missingFolder = m_dir.PathOf("absent");
    const yxsToolRun noRoot = Kelinfo({"create", "--root", missingFolder, "--output", m_info});
    EXPECT_EQ(noRoot.status, 2);
    EXPECT_EQ(noRoot.err,
              "kelinfo: cannot read the folder " + missingFolder + ": No such file or directory\n");

    const std::string nowhere = m_dir.PathOf("no/such/" + keltest::kInfoFile);
    const yxsToolRun noOut = Kelinfo({"create", "--root", m_product, "--output", nowhere});
    EXPECT_EQ(noOut.status, 1);
    EXPECT_EQ(noOut.err, "kelinfo: cannot write " + nowhere + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(m_info));

    // A file that is not this product's information file, and a module the vendor did not sign.
    const yxsToolRun notInfo = Kelinfo({"verify", P("top.txt")});
    EXPECT_EQ(notInfo.status, 2);
    EXPECT_NE(notInfo.err.find("cannot be decrypted and read with the module"), std::string::npos)
        << notInfo.err;
    const yxsToolRun badModule = yxfRunTool(KELINFO, {"--module", P("top.txt"), "show", P("top.txt")});
    EXPECT_EQ(badModule.status, 2);
    EXPECT_EQ(badModule.err, "kelinfo: the module " + P("top.txt") +
                                 " is not signed by the vendor's team, its signature does not verify, another"
                                 " user could change it or its folders, or it is open for writing\n");
    EXPECT_TRUE(fs::exists(P("top.txt")));

    // A file the vendor signed that is no module: refused as such, and left where it is.
    const std::string notModule = m_dir.PathOf("signed-but-no-module");
    fs::copy_file(ZQCF_NOTLOADABLE_PATH, notModule);
    const std::string before = yxtest::ReadText(notModule);
    const yxsToolRun unloadable = yxfRunTool(KELINFO, {"--module", notModule, "show", P("top.txt")});
    EXPECT_EQ(unloadable.status, 2);
    EXPECT_EQ(unloadable.err,
              "kelinfo: the module " + notModule +
                  " is signed by the vendor's team but cannot be loaded as the vendor module\n");
    EXPECT_EQ(yxtest::ReadText(notModule), before);
}

// Recorded file names that carry terminal controls (a title-setting sequence, BEL and the
// one-byte CSI U+009B) are printed escaped by show, show --list and verify.
TEST_F(KelinfoTest, RecordedNamesArePrintedEscaped)
{
    const std::string& hostile = yxtest::kHostileName;
    const std::string& shown = yxtest::kHostileNameShown;
    Write(P("Payload/" + hostile), "x");
    ASSERT_EQ(Kelinfo({"create", "--root", m_product, "--output", m_info}).status, 0);
    const auto raw = yxtest::HoldsRawControl;
    const yxsToolRun list = Kelinfo({"show", "--list", m_info});
    EXPECT_EQ(list.status, 0);
    std::string columns = list.out; // the columns' own tabs are the tool's
    std::replace(columns.begin(), columns.end(), '\t', ' ');
    EXPECT_FALSE(raw(columns)) << list.out;
    EXPECT_NE(list.out.find("\tPayload/" + shown + "\t"), std::string::npos) << list.out;
    const yxsToolRun show = Kelinfo({"show", m_info});
    EXPECT_EQ(show.status, 0);
    EXPECT_FALSE(raw(show.out)) << show.out;
    const yxsToolRun verify = Kelinfo({"verify", m_info});
    EXPECT_EQ(verify.status, 0);
    EXPECT_FALSE(raw(verify.out)) << verify.out;
    EXPECT_NE(verify.out.find("\nOK Payload/" + shown + "\n"), std::string::npos) << verify.out;
}

// A recorded file replaced by a FIFO (nobody writing to it), a folder or a socket is named as
// what it is, at once; text and --json agree, and the JSON parses.
TEST_F(KelinfoTest, VerifyNamesWhatIsNoRegularFileAndNeverWaits)
{
    ASSERT_EQ(Kelinfo({"create", "--root", m_product, "--output", m_info}).status, 0);
    const std::string readme = P("Payload/readme.txt");
    ASSERT_EQ(unlink(readme.c_str()), 0);
    ASSERT_EQ(mkfifo(readme.c_str(), 0644), 0);
    ASSERT_EQ(unlink(P("top.txt").c_str()), 0);
    fs::create_directory(P("top.txt"));
    ASSERT_EQ(unlink(P("Payload/sub/deep.txt").c_str()), 0);

    const auto bounded = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"20", KELINFO, "--module=" + m_module});
        return yxfRunTool("timeout", args, true);
    };
    const auto start = std::chrono::steady_clock::now();
    const yxsToolRun text = bounded({"verify", m_info});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "OK empty\nFAILED top.txt\nOK " + kUninst +
                            "\nFAILED Payload/readme.txt\nMISSING Payload/sub/deep.txt\n");
    EXPECT_EQ(text.err, "kelinfo: " + P("top.txt") + ": it is a folder, not a regular file\nkelinfo: " +
                            readme + ": it is a FIFO, not a regular file\n");

    const yxsToolRun json = bounded({"verify", "--json", "--changed", m_info});
    EXPECT_EQ(json.status, 1);
    const yxsToolRun parsed =
        yxfPythonJson(json.out, "'\\n'.join([o['verdict'], str(o['status'])] + "
                                "[f['result'] + ' ' + f['path'] + ': ' + f['reason'] for f in o['files']])");
    ASSERT_EQ(parsed.status, 0) << json.out << parsed.err;
    EXPECT_EQ(parsed.out, "a recorded file differs\n1\n"
                          "FAILED top.txt: it is a folder, not a regular file\n"
                          "FAILED Payload/readme.txt: it is a FIFO, not a regular file\n"
                          "MISSING Payload/sub/deep.txt: it does not exist\n");

    // show and verify refuse a FIFO named as the information file itself, at once.
    const yxsToolRun info = bounded({"verify", readme});
    EXPECT_EQ(info.status, 2);
    EXPECT_EQ(info.err, "kelinfo: cannot read " + readme + ": it is a FIFO, not a regular file\n");
}

// --json of a product whose files all match.
TEST_F(KelinfoTest, VerifyJsonOfAGenuineProduct)
{
    ASSERT_EQ(Kelinfo({"create", "--root", m_product, "--output", m_info}).status, 0);
    const yxsToolRun json = Kelinfo({"verify", "--json", m_info});
    EXPECT_EQ(json.status, 0);
    const yxsToolRun parsed = yxfPythonJson(
        json.out, "'\\n'.join([o['file'], o['verdict'], str(o['status'])] + [f['result'] + ' ' + f['path'] + "
                  "('' if f['reason'] == '' else ': ') for f in o['files']])");
    ASSERT_EQ(parsed.status, 0) << json.out << parsed.err;
    EXPECT_EQ(parsed.out, m_info + "\nevery recorded file matches\n0\n" + Kelinfo({"verify", m_info}).out);
}
