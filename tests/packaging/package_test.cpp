// The Debian packages that `cpack -G DEB` makes from this build, read back with dpkg-deb: control
// fields, dependencies, files and modes, stripped programs with matching debug files, units, and
// the maintainer scripts run against recording stand-ins for systemd's tools.
#include "packagingTestSupport.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

using pkgtest::Command;
using pkgtest::Contains;

namespace {

const std::string kSocket = std::string(KEL_HELPER_ID) + ".socket";
const std::string kService = std::string(KEL_HELPER_ID) + ".service";
const std::string kHelperPage = std::string(KEL_HELPER_ID) + ".8.gz";

// Yields an empty string when the file cannot be opened, since nothing is inserted from an
// unopened buffer; callers such as the maintainer-script test rely on that to detect a missing
// script or an absent call log.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The inner scope closes the stream before chmod, so the text is flushed first; false when
// opening, writing or changing the mode fails.
bool WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            return false;
        }
    }
    return chmod(path.c_str(), mode) == 0;
}

// Where an installed file lies in the package: the install prefix joins a relative folder.
std::string InPackage(const std::string& folder, const std::string& name)
{
    // A relative folder gets the install prefix: with prefix "/usr", folder "libexec/x" and name
    // "tool" the path becomes "/usr/libexec/x/tool", and the result "./usr/libexec/x/tool" matches
    // the keys that Listing makes. An absolute folder such as "/etc" gives "./etc/tool".
    std::string path = folder[0] == '/' ? folder : std::string(KEL_INSTALL_PREFIX) + "/" + folder;
    path += "/" + name;
    // Collapses runs of slashes, as when the prefix or a folder ends in "/".
    return "." + std::regex_replace(path, std::regex("/+"), "/");
}

std::string BuildId(const std::string& file)
{
    std::smatch m;
    const std::string notes = Command({"readelf", "-n", file}).out;
    // Empty when readelf prints no build-id note, so callers check the length before using it.
    return std::regex_search(notes, m, std::regex(R"(Build ID: ([0-9a-f]+))")) ? m[1].str() : "";
}

struct Entry {
    std::string mode, owner;
};

// The packages are made once for the whole suite.
struct Packages {
    yxtest::TempDir dir{"kelpkg"};
    std::string main, debug, dev, problem;
    // Keys have no trailing slash for folders and no "-> target" for links, as Listing strips
    // both.
    std::map<std::string, Entry> entries, debugEntries, devEntries; // "./usr/..." -> mode and owner
};
// Stays null when the build does not suit or a tool is absent; SetUp reads that as a reason to
// skip, not a failure.
Packages* g_packages = nullptr;

std::map<std::string, Entry> Listing(const std::string& deb)
{
    std::map<std::string, Entry> entries;
    std::istringstream lines(Command({"dpkg-deb", "-c", deb}).out);
    std::string line;
    // Columns: mode, owner/group, size, date, time, path. The lazy path and optional "/" drop a
    // folder's trailing slash ("./usr/" gives "./usr"), and the optional last group drops a link's
    // " -> target".
    const std::regex row(R"(^(\S+)\s+(\S+)\s+\d+\s+\S+\s+\S+\s+(\./\S*?)/?(\s+->.*)?$)");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, row)) {
            entries[m[3]] = Entry{m[1], m[2]};
        }
    }
    return entries;
}

// The prefix must end at "_" so that "name_" never matches "name-dbg_..." or "name-dev_...". With
// several matches the last one readdir returns wins; the empty string means none or no readable
// folder.
std::string FindDeb(const std::string& dir, const std::string& prefix)
{
    std::string found;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return found;
    }
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".deb") == 0) {
            found = dir + "/" + name;
        }
    }
    closedir(d);
    return found;
}

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Returning with g_packages still null makes every test skip instead of fail.
        if (!KEL_OPTIMISED_BUILD || KEL_INSTALL_REFUSED || !pkgtest::HaveTool("dpkg-deb") ||
            !pkgtest::HaveTool("cpack") || !pkgtest::HaveTool("readelf")) {
            return;
        }
        g_packages = new Packages;
        Packages& p = *g_packages;
        if (!p.dir.Ok()) {
            p.problem = "no temporary folder";
            return;
        }
        const pkgtest::Run run =
            Command({"cpack", "--config", std::string(KEL_BINARY_DIR) + "/CPackConfig.cmake", "-B",
                     p.dir.Path(), "-G", "DEB"});
        // The packages are looked up before the status is checked so that one message covers both
        // a failing cpack and a package it did not make.
        p.main = FindDeb(p.dir.Path(), std::string(KEL_PACKAGE_NAME) + "_");
        p.debug = FindDeb(p.dir.Path(), std::string(KEL_PACKAGE_NAME) + "-dbg_");
        p.dev = FindDeb(p.dir.Path(), std::string(KEL_PACKAGE_NAME) + "-dev_");
        if (run.status != 0 || p.main.empty() || p.debug.empty() || p.dev.empty()) {
            p.problem = "cpack failed (status " + std::to_string(run.status) + "):\n" + run.out + run.err;
            return;
        }
        p.entries = Listing(p.main);
        p.debugEntries = Listing(p.debug);
        p.devEntries = Listing(p.dev);
        // The main package goes to "root", the debug package to "dbgroot" and the main package's
        // control members to "control"; later tests read files from those folders. The && chain
        // stops at the first failed extraction.
        const bool extracted = Command({"dpkg-deb", "-x", p.main, p.dir.PathOf("root")}).status == 0 &&
                               Command({"dpkg-deb", "-x", p.debug, p.dir.PathOf("dbgroot")}).status == 0 &&
                               Command({"dpkg-deb", "-e", p.main, p.dir.PathOf("control")}).status == 0;
        if (!extracted) {
            p.problem = "dpkg-deb could not extract the packages";
        }
    }
    static void TearDownTestSuite()
    {
        delete g_packages;
        g_packages = nullptr;
    }
    void SetUp() override
    {
        if (!KEL_OPTIMISED_BUILD) {
            GTEST_SKIP() << "the package is made from an optimised build without sanitizers";
        }
        if (KEL_INSTALL_REFUSED) {
            GTEST_SKIP() << "this build carries development keys and refuses to install; configure it with "
                            "-DKEL_ALLOW_DEV_KEYS=ON to package it";
        }
        if (g_packages == nullptr) {
            GTEST_SKIP() << "dpkg-deb, cpack or readelf is not installed";
        }
        // Any problem recorded during SetUpTestSuite fails every test, with cpack's output in the
        // message.
        ASSERT_TRUE(g_packages->problem.empty()) << g_packages->problem;
    }
    static Packages& P() { return *g_packages; }
    static std::string Field(const std::string& deb, const char* name)
    {
        // dpkg-deb prints the field's value followed by a newline, which is trimmed so it compares
        // with the macros.
        std::string value = Command({"dpkg-deb", "-f", deb, name}).out;
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }
};

TEST_F(Package, ControlFields)
{
    std::string arch = Command({"dpkg", "--print-architecture"}).out;
    // Drops the trailing newline; on empty output find_last_not_of gives npos, npos + 1 is 0 and
    // the string stays empty.
    arch.erase(arch.find_last_not_of('\n') + 1);
    EXPECT_EQ(Field(P().main, "Package"), KEL_PACKAGE_NAME);
    EXPECT_EQ(Field(P().main, "Version"), KEL_PACKAGE_VERSION);
    EXPECT_EQ(Field(P().main, "Architecture"), arch);
    EXPECT_EQ(Field(P().main, "Section"), "admin");
    EXPECT_TRUE(std::regex_match(Field(P().main, "Maintainer"), std::regex(R"(.+ <[^ >]+@[^ >]+>)")));
    EXPECT_FALSE(Field(P().main, "Description").empty());

    // A package with development values says so in its synopsis, its Description and its
    // Provides; any other says nothing of the kind.
    const std::string notice = KEL_PACKAGE_DEV_NOTICE;
    const std::string description = Field(P().main, "Description");
    const std::string provides = Field(P().main, "Provides");
    const bool dev = !notice.empty();
    // The "&& dev" makes this check hold whenever there is no notice; the synopsis and Provides
    // checks that follow do demand absence in that case.
    EXPECT_EQ(Contains(description, notice) && dev, dev) << description;
    // The synopsis is the Description's first line, up to the first newline.
    EXPECT_EQ(Contains(description.substr(0, description.find('\n')), "development keys: not for production"),
              dev)
        << description;
    EXPECT_EQ(Contains(provides, KEL_PACKAGE_DEV_PROVIDES), dev) << provides;

    EXPECT_EQ(Field(P().debug, "Package"), std::string(KEL_PACKAGE_NAME) + "-dbg");
    EXPECT_EQ(Field(P().debug, "Section"), "debug");
    EXPECT_EQ(Field(P().debug, "Depends"),
              std::string(KEL_PACKAGE_NAME) + " (= " + KEL_PACKAGE_VERSION + ")");
}

// Every shared library the helper and the tools load comes from a Debian package that the
// package depends on; dpkg's own database says which package that is.
TEST_F(Package, DependsOnThePackagesOfItsLibraries)
{
    const std::string depends = Field(P().main, "Depends");
    for (const char* program : {KEL_HELPER, KELCODESIGN, KELINFO}) {
        std::istringstream lines(Command({"readelf", "-d", program}).out);
        std::string line;
        int needed = 0;
        while (std::getline(lines, line)) {
            std::smatch m;
            // readelf -d prints each needed library as "(NEEDED) Shared library: [libname.so.N]";
            // the bracketed name is captured.
            if (!std::regex_search(line, m, std::regex(R"(\(NEEDED\).*\[(.+)\])"))) {
                continue;
            }
            ++needed;
            const std::string owner = Command({"dpkg", "-S", "*/" + m[1].str()}).out;
            std::smatch pkg;
            // Takes the package name before an optional ":arch" and the following ',' or ':'. The
            // ASSERT ends the whole test at the first library that no installed package owns.
            ASSERT_TRUE(std::regex_search(owner, pkg, std::regex(R"(^([a-z0-9.+-]+)(:[a-z0-9]+)?[,:])")))
                << m[1] << ": " << owner;
            // Dots and pluses in the name are escaped, so "libstdc++6" becomes "libstdc\+\+6"; the
            // name must start the Depends list or follow ", " and be followed by a space (a
            // version constraint), a comma or the end, so a name that is only the prefix of
            // another does not count.
            EXPECT_TRUE(std::regex_search(
                depends,
                std::regex("(^|, )" + std::regex_replace(pkg[1].str(), std::regex(R"([.+])"), R"(\$&)") +
                           R"(( |,|$))")))
                << program << " needs " << m[1] << " from " << pkg[1] << "; Depends: " << depends;
        }
        // A program without any NEEDED entry would pass the loop vacuously, so at least one is
        // required.
        EXPECT_GT(needed, 0) << program;
    }
}

TEST_F(Package, FilesAndModes)
{
    const std::string doc = std::string("share/doc/") + KEL_PACKAGE_NAME;
    const struct {
        std::string path;
        const char* mode;
    } expected[] = {
        {InPackage(KEL_LIBEXEC_DIR, "keluninsthelper"), "-rwxr-xr-x"},
        {InPackage(KEL_LIBEXEC_DIR, "kelcodesign"), "-rwxr-xr-x"},
        {InPackage(KEL_LIBEXEC_DIR, "kelinfo"), "-rwxr-xr-x"},
        {InPackage(KEL_BIN_DIR, std::string(KEL_COMMAND_PREFIX) + "kelcodesign"), "lrwxrwxrwx"},
        {InPackage(KEL_BIN_DIR, std::string(KEL_COMMAND_PREFIX) + "kelinfo"), "lrwxrwxrwx"},
        {InPackage(std::string(KEL_MAN_DIR) + "/man8", kHelperPage), "-rw-r--r--"},
        {InPackage(std::string(KEL_MAN_DIR) + "/man1", std::string(KEL_COMMAND_PREFIX) + "kelcodesign.1.gz"),
         "-rw-r--r--"},
        {InPackage(std::string(KEL_MAN_DIR) + "/man1", std::string(KEL_COMMAND_PREFIX) + "kelinfo.1.gz"),
         "-rw-r--r--"},
        {InPackage(KEL_UNIT_DIR, kSocket), "-rw-r--r--"},
        {InPackage(KEL_UNIT_DIR, kService), "-rw-r--r--"},
        {InPackage(doc, "copyright"), "-rw-r--r--"},
        {InPackage(doc, "changelog.gz"), "-rw-r--r--"},
    };
    for (const auto& e : expected) {
        const auto it = P().entries.find(e.path);
        ASSERT_NE(it, P().entries.end()) << e.path << " is not in the package";
        EXPECT_EQ(it->second.mode, e.mode) << e.path;
    }
    // The administrator's commands, named by the helper, lead to the tools in the helper's folder.
    for (const char* tool : {"kelcodesign", "kelinfo"}) {
        // realpath follows the symbolic links inside the extracted tree; both paths must resolve
        // to the same file there. The returned buffers are allocated by realpath and freed below.
        char* command = realpath(
            P().dir.PathOf("root/" + InPackage(KEL_BIN_DIR, std::string(KEL_COMMAND_PREFIX) + tool)).c_str(),
            nullptr);
        char* program = realpath(P().dir.PathOf("root/" + InPackage(KEL_LIBEXEC_DIR, tool)).c_str(), nullptr);
        ASSERT_NE(command, nullptr) << tool;
        ASSERT_NE(program, nullptr) << tool;
        EXPECT_STREQ(command, program);
        free(command);
        free(program);
    }
    // Nothing else writable but by root, nothing set-id, everything root's; man pages compressed.
    for (const auto* listing : {&P().entries, &P().debugEntries, &P().devEntries}) {
        for (const auto& [path, entry] : *listing) {
            EXPECT_EQ(entry.owner, "root/root") << path;
            // Only folders and regular files have their modes checked; links and other entries are
            // held to the owner check alone.
            if (entry.mode[0] == 'd') {
                EXPECT_EQ(entry.mode, "drwxr-xr-x") << path;
            } else if (entry.mode[0] == '-') {
                EXPECT_TRUE(entry.mode == "-rwxr-xr-x" || entry.mode == "-rw-r--r--")
                    << path << " " << entry.mode;
            }
            // Every regular file under a man folder must end in a section digit and ".gz", such as
            // "tool.1.gz".
            if (path.find("/share/man/") != std::string::npos && entry.mode[0] == '-') {
                EXPECT_TRUE(std::regex_search(path, std::regex(R"(\.[1-9]\.gz$)"))) << path;
            }
        }
    }
}

// What a vendor builds against: the development package holds the client library's header, link
// and pkg-config file, the module's header and its manual page, and depends on the main package,
// which holds the library itself and the vendor's guide and file format. The library talks to
// this product's helper alone, so it is private to the product: in a folder named by the helper,
// without a shlibs file or an ldconfig trigger.
TEST_F(Package, DevelopmentPackageHoldsWhatAVendorBuildsAgainst)
{
    EXPECT_EQ(Field(P().dev, "Package"), std::string(KEL_PACKAGE_NAME) + "-dev");
    EXPECT_EQ(Field(P().dev, "Depends"), std::string(KEL_PACKAGE_NAME) + " (= " + KEL_PACKAGE_VERSION + ")");
    const std::string man = KEL_MAN_DIR;
    const std::string prefix = KEL_COMMAND_PREFIX;
    for (const std::string& path :
         {InPackage(KEL_CLIENT_INCLUDE_DIR, "keluninst/keluninst_client.h"),
          InPackage(KEL_CLIENT_INCLUDE_DIR, "zqcf/zqcfModule.h"),
          InPackage(KEL_LIB_DIR, std::string("pkgconfig/") + KEL_CLIENT_PC_NAME + ".pc"),
          InPackage(man + "/man3", prefix + "zqcf_module.3.gz")}) {
        const auto it = P().devEntries.find(path);
        ASSERT_NE(it, P().devEntries.end()) << path << " is not in the development package";
        EXPECT_EQ(it->second.mode, "-rw-r--r--") << path;
    }
    const auto link = P().devEntries.find(InPackage(KEL_CLIENT_LIB_DIR, "libkeluninstclient.so"));
    ASSERT_NE(link, P().devEntries.end()) << "no link to build against";
    EXPECT_EQ(link->second.mode[0], 'l');
    for (const std::string& path : {InPackage(KEL_CLIENT_LIB_DIR, "libkeluninstclient.so.1"),
                                    InPackage(man + "/man7", prefix + "keluninst-vendor.7.gz"),
                                    InPackage(man + "/man5", prefix + "kelinfo.yxc.5.gz")}) {
        EXPECT_EQ(P().entries.count(path), 1u) << path << " is not in the main package";
    }
    struct stat st {};
    for (const char* member : {"shlibs", "triggers"}) {
        // stat fails when the control member is absent, which is the expected outcome here.
        EXPECT_NE(stat(P().dir.PathOf(std::string("control/") + member).c_str(), &st), 0)
            << "a private library's package has no " << member << " file";
    }
}

// Products built with other settings install beside this one: every file of the main and the
// development package is named by the helper's identifier (itself, or a folder it lies in), but
// the packages' own documentation folders, named by the package.
TEST_F(Package, EveryFileIsNamedByTheHelper)
{
    const std::string doc = InPackage(std::string(KEL_INSTALL_PREFIX) + "/share/doc", KEL_PACKAGE_NAME);
    for (const auto* listing : {&P().entries, &P().devEntries}) {
        for (const auto& [path, entry] : *listing) {
            // The doc prefix has no trailing slash, so it also covers "<package>-dev" folders;
            // folders in general are skipped because they are shared with other packages.
            if (entry.mode[0] == 'd' || path.compare(0, doc.size(), doc) == 0) {
                continue; // shared folders; doc covers <package>/ and <package>-dev
            }
            EXPECT_TRUE(Contains(path, KEL_HELPER_ID)) << path << " is not named by " << KEL_HELPER_ID;
        }
    }
}

// The changelog is Debian's format as dpkg reads it, its newest entry this version's, and, unless
// SOURCE_DATE_EPOCH was given, its date is the one every file of both packages carries and the
// manual pages show.
TEST_F(Package, ChangelogDatesThePackages)
{
    const std::string doc = std::string("share/doc/") + KEL_PACKAGE_NAME;
    const pkgtest::Run changelog =
        Command({"gzip", "-dc", P().dir.PathOf("root/" + InPackage(doc, "changelog.gz"))});
    ASSERT_EQ(changelog.status, 0);
    // rfind with position 0 only matches at the start, so the first line must begin with
    // "<package> (<version>) ".
    EXPECT_EQ(changelog.out.rfind(std::string(KEL_PACKAGE_NAME) + " (" + KEL_PACKAGE_VERSION + ") ", 0), 0u)
        << changelog.out;
    const std::string plain = P().dir.PathOf("changelog");
    ASSERT_TRUE(WriteFile(plain, changelog.out, 0644));
    if (pkgtest::HaveTool("dpkg-parsechangelog")) {
        const auto parsed = [&plain](const char* field) {
            const pkgtest::Run run = Command({"dpkg-parsechangelog", "-l", plain, "-S", field});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "") << field;
            // Only the first line of dpkg-parsechangelog's output is compared.
            return run.out.substr(0, run.out.find('\n'));
        };
        EXPECT_EQ(parsed("Source"), KEL_PACKAGE_NAME);
        EXPECT_EQ(parsed("Version"), KEL_PACKAGE_VERSION);
        // The timestamp only has to match when the build took its date from the changelog.
        if (KEL_SOURCE_DATE_FROM_CHANGELOG) {
            EXPECT_EQ(parsed("Timestamp"), std::to_string(KEL_SOURCE_DATE_EPOCH));
        }
    }

    // Every member of both packages, and every file in them, carries the build's date.
    const time_t epoch = KEL_SOURCE_DATE_EPOCH;
    char fileStamp[32], memberStamp[32];
    // tar with --full-time --utc prints times as "YYYY-MM-DD HH:MM:SS" in UTC.
    ASSERT_GT(strftime(fileStamp, sizeof fileStamp, "%Y-%m-%d %H:%M:%S", gmtime(&epoch)), 0u);
    // ar tv prints members as "Mon d HH:MM YYYY" with a space-padded day, which %e reproduces;
    // TZ=UTC0 and LC_ALL=C below make ar print in UTC with English month names, matching gmtime
    // here.
    ASSERT_GT(strftime(memberStamp, sizeof memberStamp, "%b %e %H:%M %Y", gmtime(&epoch)), 0u);
    for (const std::string& deb : {P().main, P().debug}) {
        const struct {
            pkgtest::Run run;
            const char* stamp;
        } listings[] = {
            {Command({"env", "TZ=UTC0", "LC_ALL=C", "ar", "tv", deb}), memberStamp},
            {Command({"sh", "-c", "dpkg-deb --fsys-tarfile \"$0\" | tar -tv --full-time --utc", deb}),
             fileStamp},
        };
        for (const auto& listing : listings) {
            ASSERT_EQ(listing.run.status, 0) << listing.run.err;
            std::istringstream lines(listing.run.out);
            int checked = 0;
            // Every output line must carry the stamp; checked counts the lines so that an empty
            // listing fails.
            for (std::string line; std::getline(lines, line); ++checked) {
                EXPECT_TRUE(Contains(line, listing.stamp))
                    << deb << ": " << line << " (expected " << listing.stamp << ")";
            }
            EXPECT_GT(checked, 0) << deb;
        }
    }
    // scdoc writes the date into the page's title line.
    char day[16];
    ASSERT_GT(strftime(day, sizeof day, "%Y-%m-%d", gmtime(&epoch)), 0u);
    const pkgtest::Run page =
        Command({"gzip", "-dc",
                 P().dir.PathOf("root/" + InPackage(std::string(KEL_MAN_DIR) + "/man8", kHelperPage))});
    ASSERT_EQ(page.status, 0);
    // The date must appear quoted on the page's ".TH" line, which follows a newline.
    EXPECT_TRUE(std::regex_search(page.out, std::regex("\n\\.TH [^\n]*\"" + std::string(day) + "\"")))
        << page.out.substr(0, 400);
}

// The helper's manual page names this build's socket, units and paths, with no placeholder left.
TEST_F(Package, ManualPageNamesThisBuildsPaths)
{
    const pkgtest::Run page =
        Command({"gzip", "-dc",
                 P().dir.PathOf("root/" + InPackage(std::string(KEL_MAN_DIR) + "/man8", kHelperPage))});
    ASSERT_EQ(page.status, 0);
    // roff marks a full stop inside a word with "\&".
    const std::string text = std::regex_replace(page.out, std::regex(R"(\\&)"), "");
    EXPECT_TRUE(Contains(text, kSocket)) << text;
    EXPECT_TRUE(Contains(text, kService)) << text;
    // substr(1) drops the leading "." and leaves the absolute installed path.
    EXPECT_TRUE(Contains(text, InPackage(KEL_LIBEXEC_DIR, "keluninsthelper").substr(1))) << text;
    // An "@" left in the text would be a setting that configuration did not replace.
    EXPECT_FALSE(Contains(text, "@")) << "an unreplaced setting";
    EXPECT_FALSE(Contains(text, "<vendor domain>"));
}

// The programs are stripped; the debug package holds their debug information under their build
// ids, as the build tree's unstripped programs have them.
TEST_F(Package, StrippedProgramsWithSeparateDebugInformation)
{
    const struct {
        const char* built;
        std::string packaged;
    } programs[] = {
        {KEL_HELPER, InPackage(KEL_LIBEXEC_DIR, "keluninsthelper")},
        {KELCODESIGN, InPackage(KEL_LIBEXEC_DIR, "kelcodesign")},
        {KELINFO, InPackage(KEL_LIBEXEC_DIR, "kelinfo")},
    };
    for (const auto& program : programs) {
        const std::string packaged = P().dir.PathOf("root/" + program.packaged);
        const std::string sections = Command({"readelf", "-W", "-S", packaged}).out;
        ASSERT_TRUE(Contains(sections, ".text")) << packaged;
        EXPECT_FALSE(Contains(sections, " .symtab")) << packaged << " keeps its symbol table";
        EXPECT_FALSE(Contains(sections, " .debug_")) << packaged << " keeps debug sections";

        // The build id of the unstripped program in the build tree must survive stripping into the
        // packaged copy.
        const std::string id = BuildId(program.built);
        // More than two characters are needed to split the id into folder and file name.
        ASSERT_GT(id.size(), 2u) << program.built;
        EXPECT_EQ(BuildId(packaged), id);
        // The first two hex digits name the folder and the rest the file: id "3f9a..." gives
        // "lib/debug/.build-id/3f/9a....debug" under the install prefix.
        const std::string debugFile =
            InPackage("lib/debug/.build-id/" + id.substr(0, 2), id.substr(2) + ".debug");
        ASSERT_EQ(P().debugEntries.count(debugFile), 1u) << debugFile << " is not in the debug package";
        const std::string debug = P().dir.PathOf("dbgroot/" + debugFile);
        EXPECT_TRUE(Contains(Command({"readelf", "-W", "-S", debug}).out, " .debug_info")) << debug;
        EXPECT_EQ(BuildId(debug), id);
    }
}

TEST_F(Package, UnitsStartThePackagedHelper)
{
    const std::string helper = InPackage(KEL_LIBEXEC_DIR, "keluninsthelper");
    const std::string service = ReadFile(P().dir.PathOf("root/" + InPackage(KEL_UNIT_DIR, kService)));
    // ExecStart must name the packaged helper by its absolute path, on a line of its own.
    EXPECT_TRUE(Contains(service, "\nExecStart=" + helper.substr(1) + "\n")) << service;
    const std::string socket = ReadFile(P().dir.PathOf("root/" + InPackage(KEL_UNIT_DIR, kSocket)));
    // The socket must listen on an absolute path for sequenced packets.
    EXPECT_TRUE(std::regex_search(socket, std::regex(R"(\nListenSequentialPacket=/\S+\n)"))) << socket;
    EXPECT_TRUE(Contains(socket, "\nWantedBy=sockets.target\n")) << socket;
}

TEST_F(Package, MaintainerScriptsAreExecutableShellScripts)
{
    // "dpkg-deb -I" marks executable control members with '*'.
    const std::string info = Command({"dpkg-deb", "-I", P().main}).out;
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        // Each script must be marked executable and start with "#!/bin/sh".
        EXPECT_TRUE(
            std::regex_search(info, std::regex(std::string(R"(\*\s+)") + script + R"(\s+#!/bin/sh\n)")))
            << script << ":\n"
            << info;
        const std::string path = P().dir.PathOf(std::string("control/") + script);
        // sh -n only parses the script; a syntax error gives a nonzero status.
        EXPECT_EQ(Command({"sh", "-n", path}).status, 0) << script;
    }
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(\s+md5sums\s)"))) << info;
}

// Each maintainer script, run as dpkg runs it, calls systemd's tools as debhelper's snippets do:
// enabling and masking always, anything that needs a running systemd only when one runs and
// dpkg is not installing into another root.
TEST_F(Package, MaintainerScriptsDriveSystemd)
{
    const std::string tools = P().dir.PathOf("tools");
    const std::string log = P().dir.PathOf("calls.log");
    ASSERT_EQ(mkdir(tools.c_str(), 0755), 0);
    for (const char* tool : {"deb-systemd-helper", "deb-systemd-invoke", "systemctl"}) {
        // Each fake tool appends its name and arguments as one line to the log and succeeds, so
        // the log records the calls in order.
        ASSERT_TRUE(WriteFile(tools + "/" + tool,
                              std::string("#!/bin/sh\necho \"") + tool + " $*\" >> '" + log + "'\nexit 0\n",
                              0755));
    }
    const std::string S = kSocket;
    const std::string V = kService;
    const std::string unmask = "deb-systemd-helper unmask " + S;
    const std::string wasEnabled = "deb-systemd-helper --quiet was-enabled " + S;
    const std::string enable = "deb-systemd-helper enable " + S;
    const std::string reload = "systemctl --system daemon-reload";
    const struct {
        const char* script;
        std::vector<std::string> args;
        bool systemdRuns;
        std::vector<std::string> calls;
        // The empty string means DPKG_ROOT stays unset for the run.
        const char* dpkgRoot = ""; // set when dpkg installs into another root
    } cases[] = {
        {"postinst",
         {"configure", ""},
         true,
         {unmask, wasEnabled, enable, reload, "deb-systemd-invoke start " + S}},
        {"postinst", {"configure", ""}, false, {unmask, wasEnabled, enable}},
        {"postinst",
         {"configure", "1.4"},
         true,
         {unmask, wasEnabled, enable, reload, "deb-systemd-invoke stop " + V,
          "deb-systemd-invoke restart " + S}},
        {"postinst", {"triggered", "x"}, true, {}},
        {"postinst", {"configure", ""}, true, {unmask, wasEnabled, enable}, "/target"},
        {"prerm", {"remove"}, true, {}, "/target"},
        {"postrm", {"remove"}, true, {"deb-systemd-helper mask " + S}, "/target"},
        {"prerm", {"remove"}, true, {"deb-systemd-invoke stop " + S + " " + V}},
        {"prerm", {"remove"}, false, {}},
        {"prerm", {"upgrade", "1.6"}, true, {}},
        {"postrm", {"remove"}, true, {reload, "deb-systemd-helper mask " + S}},
        {"postrm", {"remove"}, false, {"deb-systemd-helper mask " + S}},
        {"postrm", {"purge"}, true, {"deb-systemd-helper purge " + S, "deb-systemd-helper unmask " + S}},
        {"postrm", {"upgrade", "1.6"}, true, {}},
    };
    // Its presence tells the rewritten scripts that systemd runs; it is removed before each case
    // and recreated only when the case says so.
    const std::string runDir = P().dir.PathOf("run-systemd-system");
    for (const auto& c : cases) {
        // The script as packaged, with the folder that tells a running systemd moved into the sandbox.
        std::string text = ReadFile(P().dir.PathOf(std::string("control/") + c.script));
        ASSERT_FALSE(text.empty()) << c.script;
        // Every occurrence of the real folder is redirected, so the host's own systemd state does
        // not decide the outcome.
        text = std::regex_replace(text, std::regex("/run/systemd/system"), runDir);
        const std::string script = P().dir.PathOf(c.script);
        ASSERT_TRUE(WriteFile(script, text, 0755));
        rmdir(runDir.c_str());
        if (c.systemdRuns) {
            ASSERT_EQ(mkdir(runDir.c_str(), 0755), 0);
        }
        // Removing the log keeps each case's calls apart; when no tool is called, ReadFile gives
        // an empty string and the list of calls is empty.
        unlink(log.c_str());

        // env -u clears any DPKG_ROOT inherited from the test's environment; the tools folder
        // comes first on PATH so the recording scripts shadow the real tools.
        std::vector<std::string> argv{"env", "-u", "DPKG_ROOT", "PATH=" + tools + ":/usr/bin:/bin"};
        if (*c.dpkgRoot != '\0') {
            argv.push_back(std::string("DPKG_ROOT=") + c.dpkgRoot);
        }
        argv.insert(argv.end(), {"sh", script});
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Every case has at least one argument, so c.args[0] is always valid.
        const std::string what = std::string(c.script) + " " + c.args[0] +
                                 (c.systemdRuns ? " (systemd runs)" : "") +
                                 (*c.dpkgRoot != '\0' ? " (DPKG_ROOT)" : "");
        const pkgtest::Run run = Command(argv);
        EXPECT_EQ(run.status, 0) << what;
        // Configuring a package with development values warns, whatever else happens.
        const std::string notice = KEL_PACKAGE_DEV_NOTICE;
        // Only postinst configure warns, and only when the build has a development notice.
        const bool warns = !notice.empty() && std::string(c.script) == "postinst" && c.args[0] == "configure";
        EXPECT_EQ(!notice.empty() && Contains(run.err, "warning: this package was " + notice + "."), warns)
            << what << ": " << run.err;
        EXPECT_EQ(run.out, "") << what;
        // Apart from that warning, a script must print nothing on either stream.
        if (!warns) {
            EXPECT_EQ(run.err, "") << what;
        }
        std::vector<std::string> calls;
        std::istringstream lines(ReadFile(log));
        for (std::string line; std::getline(lines, line);) {
            calls.push_back(line);
        }
        // The recorded calls must match the expected list exactly, in order and count.
        EXPECT_EQ(calls, c.calls) << what;
    }
}

} // namespace
