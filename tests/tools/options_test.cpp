// The command-line convention every tool follows: --help and --version on standard output
// with status 0; unknown options, missing values and stray arguments on standard error with
// status 2; --opt=value, --opt value and "--" all understood.
#include "yxTestRunTool.h"

#include <gtest/gtest.h>

namespace {

// One expected outcome: which tool, its arguments, the exit status, the stream carrying the text
// (the other must stay empty), and that stream's first line.
struct Case {
    const char* tool;
    std::vector<std::string> args;
    int status;
    bool onStdout;         // where the text is expected (the other stream stays empty)
    std::string firstLine; // the first line of that stream; "" = not checked
};

// Maps a tool name to the built program's path; any other name, "keluninst" included, falls
// through to KELDEMO_UNINST.
std::string Program(const std::string& tool)
{
    if (tool == "kelinfo") {
        return KELINFO;
    }
    if (tool == "kelcodesign") {
        return KELCODESIGN;
    }
    if (tool == "kelsandbox") {
        return KELSANDBOX;
    }
    return KELDEMO_UNINST;
}

// With no newline, find returns npos and substr(0, npos) keeps the whole text, so single-line
// output compares whole.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

TEST(ToolOptions, HelpAndVersionOfEveryTool)
{
    for (const char* tool : {"kelinfo", "kelcodesign", "kelsandbox", "keluninst"}) {
        SCOPED_TRACE(tool);
        for (const char* help : {"--help", "-h"}) {
            const yxsToolRun run = yxfRunTool(Program(tool), {help});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            // rfind with position 0 matches only at the start, so this checks that the output
            // begins with "usage: " and the tool's name.
            EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool, 0), 0u) << run.out;
            // Every help text must list its exit statuses, with 0 and "2  usage error" among them.
            EXPECT_NE(run.out.find("\nExit status:\n  0  "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("\n  2  usage error"), std::string::npos) << run.out;
        }
        const yxsToolRun version = yxfRunTool(Program(tool), {"--version"});
        EXPECT_EQ(version.status, 0);
        // Expected form, e.g. "kelinfo VERSION (PRODUCT, HELPER)\n", built from the build-time
        // macros and ending in exactly one newline.
        EXPECT_EQ(version.out, std::string(tool) + " " + KEL_PROJECT_VERSION + " (" + KEL_PRODUCT_NAME_TEXT +
                                   ", " + KEL_HELPER_ID + ")\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(ToolOptions, UsageErrorsAndOptionForms)
{
    // Most entries are usage errors with status 2; the last keluninst entry parses fine but cannot
    // connect, and exits 4.
    const Case cases[] = {
        // Unknown options, in both forms, and a missing value.
        {"kelinfo", {"--bogus"}, 2, false, "kelinfo: unknown option '--bogus'"},
        {"kelinfo", {"show", "-x", "f"}, 2, false, "kelinfo: unknown option '-x'"},
        {"kelinfo", {"show", "f", "--module"}, 2, false, "kelinfo: option '--module' needs a value"},
        {"kelinfo", {"create", "--root", "r"}, 2, false, "kelinfo: create needs --output"},
        {"kelinfo", {"verify", "--list", "f"}, 2, false, "kelinfo: option '--list' is not used by verify"},
        {"kelinfo",
         {"version", "up", "f", "sideways"},
         2,
         false,
         "kelinfo: version up raises major, minor, build or revision, not 'sideways'"},
        {"kelinfo",
         {"version", "set", "f", "1.2.3"},
         2,
         false,
         "kelinfo: a version has four fields, as in 1.0.0.0, not '1.2.3'"},
        {"kelinfo",
         {"create", "--root", "r", "--output", "o", "--program", "noequals"},
         2,
         false,
         "kelinfo: --program takes NAME=SUBDIR with create, not 'noequals'"},
        // --opt=value reaches the command; "--" makes "--list" a file name.
        {"kelinfo",
         {"show", "--module=/nonexistent/module", "/etc/passwd"},
         2,
         false,
         "kelinfo: cannot read the module /nonexistent/module: No such file or directory"},
        {"kelinfo",
         {"verify", "/etc/passwd", "--module", "/nonexistent/m2"},
         2,
         false,
         "kelinfo: cannot read the module /nonexistent/m2: No such file or directory"},
        {"kelinfo",
         {"show", "--", "--list"},
         2,
         false,
         "kelinfo: cannot read --list: No such file or directory"},
        {"kelcodesign", {"--frob"}, 2, false, "kelcodesign: unknown option '--frob'"},
        {"kelcodesign",
         {"verify", "f", "--anchor"},
         2,
         false,
         "kelcodesign: option '--anchor' needs a value"},
        {"kelcodesign",
         {"verify", "--anchor=/nonexistent/ca.pem", "f"},
         2,
         false,
         "kelcodesign: cannot read /nonexistent/ca.pem: No such file or directory"},
        {"kelcodesign",
         {"show", "--", "--force"},
         2,
         false,
         "kelcodesign: cannot read --force: No such file or directory"},
        {"kelsandbox", {"--product"}, 2, false, "kelsandbox: option '--product' needs a value"},
        {"kelsandbox", {"--product", "p", "--bogus"}, 2, false, "kelsandbox: unknown option '--bogus'"},
        {"kelsandbox", {"--product=p", "--module", "m"}, 2, false, "kelsandbox: missing --uninstaller"},
        {"kelsandbox",
         {"--product=p", "--module=m", "--uninstaller=u", "extra"},
         2,
         false,
         "kelsandbox: unexpected argument 'extra'"},
        {"keluninst", {"--request", "--timeout"}, 2, false, "keluninst: option '--timeout' needs a value"},
        {"keluninst",
         {"--request", "--timeout=abc"},
         2,
         false,
         "keluninst: --timeout takes milliseconds from 1 to 3600000"},
        {"keluninst", {"--send", "r"}, 2, false, "keluninst: the client options need --request"},
        {"keluninst", {"--request", "--bogus"}, 2, false, "keluninst: unknown option '--bogus'"},
        {"keluninst",
         {"--request", "--run-dir=/nonexistent/run"},
         4,
         false,
         "keluninst: cannot connect to /nonexistent/run/" KEL_HELPER_ID ": No such file or directory"},
    };
    for (const Case& c : cases) {
        // Rebuilds the command line for SCOPED_TRACE so a failure names the exact invocation.
        std::string line = c.tool;
        for (const std::string& a : c.args) {
            line += " " + a;
        }
        SCOPED_TRACE(line);
        const yxsToolRun run = yxfRunTool(Program(c.tool), c.args);
        EXPECT_EQ(run.status, c.status);
        const std::string& text = c.onStdout ? run.out : run.err;
        // The stream not chosen by onStdout must stay empty, so nothing leaks onto the other
        // stream.
        EXPECT_EQ(c.onStdout ? run.err : run.out, "");
        EXPECT_EQ(FirstLine(text), c.firstLine);
        // Only status-2 failures that are not file-read errors must carry the synopsis and the
        // pointer to --help; a missing module, anchor or input file, and the status-4 connection
        // failure, are excluded.
        if (c.status == 2 && text.find(": cannot read ") == std::string::npos) {
            // A usage error shows the synopsis and where to read more.
            EXPECT_NE(text.find("\nusage: " + std::string(c.tool)), std::string::npos) << text;
            EXPECT_NE(text.find("Try '" + std::string(c.tool) + " --help'"), std::string::npos) << text;
        }
    }
}
