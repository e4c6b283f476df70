// The hardening of the optimised build, read back from the built programs as a loader sees them:
// ELF type, program headers, dynamic section and the symbols they import.
#include "packagingTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

using pkgtest::Command;
using pkgtest::Contains;

namespace {

struct Elf {
    std::string header, segments, dynamic, symbols;
};

bool ReadElf(const std::string& path, Elf& elf)
{
    const auto part = [&path](const char* option, std::string& out) {
        const pkgtest::Run run = Command({"readelf", "-W", option, path});
        out = run.out;
        return run.status == 0;
    };
    return part("--file-header", elf.header) && part("--program-headers", elf.segments) &&
           part("--dynamic", elf.dynamic) && part("--dyn-syms", elf.symbols);
}

// The names of the undefined (imported) dynamic symbols, without version suffixes.
std::vector<std::string> Imports(const std::string& dynSyms)
{
    std::vector<std::string> names;
    std::istringstream lines(dynSyms);
    std::string line;
    // "   Num:    Value          Size Type    Bind   Vis      Ndx Name"
    const std::regex row(R"(^\s*\d+:\s+[0-9a-f]+\s+\d+\s+\w+\s+\w+\s+\w+\s+UND\s+([^@\s]+))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            names.push_back(m[1]);
        }
    }
    return names;
}

class Hardening : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!KEL_OPTIMISED_BUILD) {
            GTEST_SKIP()
                << "hardening is for the optimised builds (Release, RelWithDebInfo) without sanitizers";
        }
        if (!pkgtest::HaveTool("readelf")) {
            GTEST_SKIP() << "readelf (binutils) is not installed";
        }
        ASSERT_TRUE(ReadElf(GetParam(), m_elf)) << GetParam();
    }
    Elf m_elf;
};

TEST_P(Hardening, PositionIndependentExecutable)
{
    EXPECT_TRUE(std::regex_search(m_elf.header, std::regex(R"(Type:\s+DYN )"))) << m_elf.header;
    EXPECT_TRUE(std::regex_search(m_elf.dynamic, std::regex(R"(\(FLAGS_1\)\s+Flags:.*\bPIE\b)")))
        << m_elf.dynamic;
    EXPECT_TRUE(Contains(m_elf.segments, "INTERP")) << "a program, not a library";
}

TEST_P(Hardening, FullRelro)
{
    // RELRO: the GNU_RELRO segment; "full": every relocation bound at load, so the GOT can be
    // made read-only before the program runs.
    EXPECT_TRUE(std::regex_search(m_elf.segments, std::regex(R"(\n\s*GNU_RELRO\s)"))) << m_elf.segments;
    const bool bindNow = std::regex_search(m_elf.dynamic, std::regex(R"(\(BIND_NOW\))")) ||
                         std::regex_search(m_elf.dynamic, std::regex(R"(\(FLAGS\)\s+.*\bBIND_NOW\b)"));
    EXPECT_TRUE(bindNow) << m_elf.dynamic;
    EXPECT_TRUE(std::regex_search(m_elf.dynamic, std::regex(R"(\(FLAGS_1\)\s+Flags:.*\bNOW\b)")))
        << m_elf.dynamic;
}

TEST_P(Hardening, StackProtectorAndFortify)
{
    const std::vector<std::string> imports = Imports(m_elf.symbols);
    ASSERT_FALSE(imports.empty()) << m_elf.symbols;
    bool canary = false;
    std::vector<std::string> checked;
    for (const std::string& name : imports) {
        canary = canary || name == "__stack_chk_fail";
        // The fortified variants: __memcpy_chk, __snprintf_chk, __read_chk, ...
        if (name.size() > 6 && name.compare(0, 2, "__") == 0 &&
            name.compare(name.size() - 4, 4, "_chk") == 0 && name != "__stack_chk_fail") {
            checked.push_back(name);
        }
    }
    EXPECT_TRUE(canary) << "__stack_chk_fail is not imported";
    EXPECT_FALSE(checked.empty()) << "no fortified (__*_chk) function is imported";
}

// Neither the source folder nor the build folder (which may lie inside it) enters a program,
// not through __FILE__ and not through its debug information: two build folders must give the
// same bytes. The programs here are the unstripped ones, debug sections uncompressed.
TEST_P(Hardening, NoFolderOfTheBuildMachine)
{
    std::ifstream in(GetParam(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 0u) << GetParam();
    ASSERT_TRUE(Contains(Command({"readelf", "-W", "-S", GetParam()}).out, " .debug_info")) << GetParam();
    for (const std::string& folder : {std::string(KEL_SOURCE_DIR), std::string(KEL_BINARY_DIR)}) {
        const size_t at = bytes.find(folder);
        EXPECT_EQ(at, std::string::npos)
            << GetParam() << " holds " << folder << ": \"" << bytes.substr(at, 120) << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Hardening, ::testing::Values(KEL_HELPER, KELCODESIGN, KELINFO));

// Every compilation of the optimised build gets the hardening flags, as blhc checks a Debian
// build log: a target that set its own flags would lose them.
TEST(HardeningFlags, EveryCompilation)
{
    if (!KEL_OPTIMISED_BUILD) {
        GTEST_SKIP() << "hardening is for the optimised builds (Release, RelWithDebInfo) without sanitizers";
    }
    std::ifstream in(std::string(KEL_BINARY_DIR) + "/compile_commands.json");
    ASSERT_TRUE(in) << "no compile_commands.json";
    const std::regex command(R"re("command": "([^\n]*)")re");
    const std::string flags[] = {"-fstack-protector-strong",
                                 "-D_FORTIFY_SOURCE=2",
                                 "-Wformat",
                                 "-Werror=format-security",
                                 "-ffile-prefix-map=" + std::string(KEL_SOURCE_DIR) + "=.",
                                 "-ffile-prefix-map=" + std::string(KEL_BINARY_DIR) + "=./build"};
    int compilations = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, command)) {
            continue;
        }
        ++compilations;
        const std::string text = m[1].str() + " ";
        for (const std::string& flag : flags) {
            EXPECT_TRUE(Contains(text, " " + flag + " ")) << flag << " missing in: " << text;
        }
    }
    EXPECT_GT(compilations, 10);
}

} // namespace
