// kelinfo: makes, shows and checks a product's encrypted installation information, and keeps
// its per-file version records. Everything it reads or writes goes through the product
// classes and the vendor module, verified and loaded as the helper does it. Its check command
// says why the helper would refuse (kelInfoCheck.h).
#include "kelDefine.h"
#include "kelInfoCheck.h"
#include "kelInfoCreate.h"
#include "kelToolCli.h"
#include "kelToolJson.h"
#include "kelToolText.h"
#include "kelcUtil.h"
#include "plat/yxFdIo.h"
#include "plat/yxFileKind.h"
#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxfCore.h"
#include "yxcZqCryptoManager.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

using kel::cmn::kelsFILE_RECORD;
using namespace kel::tool;

namespace {

constexpr int kDiffers = 1;    // a file differs, or a version operation was refused
constexpr int kUnreadable = 2; // usage, or input that cannot be read

// Name, usage and help handed to the shared CLI helpers; the help's exit-status section matches
// kDiffers and kUnreadable.
const kelsTOOL kTool = {
    "kelinfo",
    "kelinfo [--module PATH] create --root DIR --output FILE [--program NAME=SUBDIR]... [--version V]\n"
    "       kelinfo [--module PATH] show [--list] FILE\n"
    "       kelinfo [--module PATH] verify [--changed] [--json] FILE\n"
    "       kelinfo [--module PATH] version get|remove [--program NAME] FILE-IN-PRODUCT\n"
    "       kelinfo [--module PATH] version set [--program NAME] FILE-IN-PRODUCT VERSION\n"
    "       kelinfo [--module PATH] version up [--program NAME] FILE-IN-PRODUCT major|minor|build|revision\n"
    "       kelinfo check [--product DIR] [--quiet] [--json]",
    "\n"
    "Makes, shows and checks a product's encrypted installation information.\n"
    "\n"
    "  create    record every file under DIR (SHA-256 and version) into FILE\n"
    "  show      print the decrypted document; --list prints one line per file:\n"
    "            program, path, version, hash (tab-separated)\n"
    "  verify    check every recorded file: OK, FAILED or MISSING per file;\n"
    "            --changed prints only the files that are not OK\n"
    "  version   read, set, raise or remove the version record of one installed file\n"
    "  check     (as root) make every check the uninstall helper makes on a request, through\n"
    "            the helper's own code, and say why it would refuse: one line per check,\n"
    "            ok or FAILED with the reason; it runs, writes and changes nothing\n"
    "\n"
    "Options:\n"
    "  --module PATH           the vendor crypto module (default: " KEL_SETTING_PRODUCT_DIR
        KEL_SETTING_MODULE_FILE ")\n"
    "  --root DIR              create: the product folder to record\n"
    "  --output FILE           create: the information file to write\n"
    "  --program NAME=SUBDIR   create: folders at or below SUBDIR belong to program NAME (repeatable)\n"
    "  --program NAME          version: look only at folder entries of program NAME\n"
    "  --version V             create: the version recorded (default 0001.0000.0000.0000)\n"
    "  --list                  show: one line per file\n"
    "  --changed               verify: only the files that differ\n"
    "  --product DIR           check: the product folder (default: " KEL_SETTING_PRODUCT_DIR ")\n"
    "  --quiet                 check: print only what is not ok\n"
    "  --json                  verify, check: one JSON object on one line instead of the text\n"
    "                          (kelinfo(1) names its keys)\n"
    "  -h, --help              this text\n"
    "      --version           the program's version (as the only argument)\n"
    "\n"
    "Exit status:\n"
    "  0  success; verify: every recorded file matches\n"
    "  1  verify: a file is FAILED or MISSING; version: no verified record, or it was not written;\n"
    "     create: the information file could not be written; check: the helper would refuse\n"
    "  2  usage error, or input that cannot be read (module, information file, folder tree);\n"
    "     check: not run as root\n"
    "Text from a file, an information file, a certificate or a file name is printed with control\n"
    "characters, DEL, C1 controls and bytes that are not UTF-8 as \\xHH.\n",
};

// Keys of Options::given and of main's option table; kSetVersion enters that table only when main
// sees more than two arguments.
enum OptionId {
    kModule = 1,
    kRoot,
    kOutput,
    kProgram,
    kSetVersion,
    kList,
    kChanged,
    kProduct,
    kQuiet,
    kJson
};

// module starts at the library's default path and main's callback replaces it with --module; given
// keeps each option's values in command-line order; operands holds the command name first, then
// its arguments.
struct Options {
    std::string module = kel::cmn::kelZQ_CRYPTO_LIB_PATH;
    std::map<int, std::vector<std::string>> given;
    std::vector<std::string> operands;

    bool Has(int id) const { return given.count(id) != 0; }
    // Returns the first value; map::at throws when the option is absent, so each caller tests Has
    // first or relies on CheckCommand having required it.
    const std::string& One(int id) const { return given.at(id).front(); }
};

// Copies a regular file to a new file at to (mode 0600); false when it cannot.
bool CopyRegularFile(const std::string& from, const std::string& to)
{
    yx::plat::yxcFd in(yx::plat::yxfOpenRegularFile(from));
    if (!in.IsOpen()) {
        return false;
    }
    // O_EXCL with O_NOFOLLOW makes the open fail when anything, a link included, already exists at
    // to, so only a newly made file is written.
    yx::plat::yxcFd out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    bool ok = out.IsOpen();
    char buffer[65536];
    while (ok) {
        size_t got = 0;
        ok = yx::plat::yxfReadAtMost(in.Get(), buffer, sizeof(buffer), got) &&
             yx::plat::yxfWriteAll(out.Get(), buffer, got);
        // A read shorter than the buffer is taken as end of file; a failed read or write clears ok
        // and also ends the loop.
        if (got < sizeof(buffer)) {
            break;
        }
    }
    // The close is checked too, so an error reported only on close still fails the copy.
    return out.Close() && ok;
}

// The vendor module, verified and loaded as the helper does it; freed when the tool ends.
// The manager deletes a module it cannot load, as the helper wants for its installed one; this
// tool must never delete a file its user named, so it hands the manager a private copy.
class Module {
public:
    // m_copy is set once the private folder exists, so the copy and the folder are removed here
    // whether or not loading succeeded.
    ~Module()
    {
        yxcZqCryptoManager::FreeInstance();
        if (!m_copy.empty()) {
            unlink(m_copy.c_str());
            rmdir(m_folder.c_str());
        }
    }

    bool Load(const std::string& path)
    {
        struct stat st;
        // The named path is checked first so a missing module is reported with the system's reason
        // before any folder is made.
        if (stat(path.c_str(), &st) != 0) {
            SystemError(kTool, "cannot read the module " + path, errno);
            return false;
        }
        std::string folder = yx::cmn::yxfGetTempDir() + "/kelinfo-module.XXXXXX";
        // mkdtemp rewrites the trailing XXXXXX in the string itself and makes the folder with mode
        // 0700.
        if (!mkdtemp(&folder[0])) {
            SystemError(kTool, "cannot make a private folder for the module", errno);
            return false;
        }
        // Set before copying so the destructor removes the folder, and any partial copy, even when
        // the copy fails.
        m_folder = folder;
        m_copy = folder + "/module";
        if (!CopyRegularFile(path, m_copy)) {
            SystemError(kTool, "cannot read the module " + path, errno);
            return false;
        }
        m_pManager = yxcZqCryptoManager::GetInstance(m_copy);
        if (m_pManager == nullptr) {
            Error(kTool, "the module " + path +
                             " is not signed by the vendor's team, its signature does not verify, another"
                             " user could change it or its folders, or it is open for writing");
            return false;
        }
        // A signed file that does not load: the manager may remove the copy, never the file named.
        if (!m_pManager->IsModuleLoaded() || access(m_copy.c_str(), F_OK) != 0) {
            Error(kTool, "the module " + path +
                             " is signed by the vendor's team but cannot be loaded as the vendor module");
            m_pManager = nullptr;
            return false;
        }
        return true;
    }
    yxcZqCryptoManager* Get() const { return m_pManager; }

private:
    yxcZqCryptoManager* m_pManager = nullptr;
    std::string m_folder;
    std::string m_copy;
};

// Opens the path only to learn whether it is a readable regular file, so a bad file is reported
// before the module is copied and loaded.
bool CheckReadable(const std::string& path)
{
    std::string why;
    const yx::plat::yxcFd fd(yx::plat::yxfOpenRegularFile(path, &why));
    if (!fd.IsOpen()) {
        Error(kTool, "cannot read " + path + ": " + why);
    }
    return fd.IsOpen();
}

std::string NotDecrypted(const std::string& file, const Options& options)
{
    return file + " cannot be decrypted and read with the module " + options.module +
           ": it is not an information file of this product, is larger than " +
           std::to_string(kel::cmn::kelINFO_FILE_MAX) + " bytes, or it is damaged";
}

// The path as the document records it: relative to the information file's folder.
std::string Relative(const std::string& path, const std::string& base)
{
    // The prefix is cut exactly as base is spelled: path /a/b/c with base /a/b gives /c; a path
    // not under base is returned whole.
    return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

// Every record of the information file, and the folder its paths are relative to.
bool ReadRecords(const Module& module, const Options& options, const std::string& file,
                 std::vector<kelsFILE_RECORD>& records, std::string& base)
{
    kelcUtil util(module.Get());
    yx::cmn::yxString absolute;
    // Records and the absolute path are both needed for relative output; either failing gives the
    // same cannot-decrypt message.
    if (!util.GetFileRecords(file, records) || !yx::cmn::yxcPathUtil::GetAbsolutePathName(file, absolute)) {
        Error(kTool, NotDecrypted(file, options));
        return false;
    }
    base = yx::cmn::yxcPathUtil::GetDirectoryName(absolute);
    return true;
}

// CheckCommand has already required --root and --output, checked --version, and checked that each
// --program has a non-empty NAME before an '=', so the splits below always find one.
int Create(const Options& options)
{
    kelsCREATE_REQUEST request;
    request.root = options.One(kRoot);
    request.output = options.One(kOutput);
    if (options.Has(kSetVersion)) {
        request.version = options.One(kSetVersion);
    }
    if (options.Has(kProgram)) {
        for (const std::string& text : options.given.at(kProgram)) {
            const size_t equals = text.find('=');
            // Example: tools=bin/tools becomes (tools, bin/tools); x= gives an empty subfolder.
            request.programs.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    Module module;
    if (!module.Load(options.module)) {
        return kUnreadable;
    }
    kelcUtil util(module.Get());
    kelsCREATE_ERROR error;
    if (!CreateInfoFile(util, request, &error)) {
        SystemError(kTool, error.message, error.error);
        // error.input tells an unreadable tree (exit 2) from an output that could not be written
        // (exit 1).
        return error.input ? kUnreadable : kDiffers;
    }
    return 0;
}

int Show(const Options& options, const std::string& file)
{
    Module module;
    // The information file is checked before the module so a missing file is reported without
    // loading the module.
    if (!CheckReadable(file) || !module.Load(options.module)) {
        return kUnreadable;
    }
    if (!options.Has(kList)) {
        kelcUtil util(module.Get());
        yx::cmn::yxString text;
        if (!util.ReadKelInfoFile(file, text)) {
            Error(kTool, NotDecrypted(file, options));
            return kUnreadable;
        }
        // The document's own lines stay lines; everything within them is escaped.
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            std::printf("%s%s", Printable(text.substr(at, end - at)).c_str(), end < text.size() ? "\n" : "");
            at = end + 1;
        }
        return 0;
    }
    std::vector<kelsFILE_RECORD> records;
    std::string base;
    if (!ReadRecords(module, options, file, records, base)) {
        return kUnreadable;
    }
    for (const kelsFILE_RECORD& record : records) {
        // Each field is escaped, so a tab or newline inside a name cannot split the line or add a
        // field.
        std::printf("%s\t%s\t%s\t%s\n", Printable(record.program).c_str(),
                    Printable(Relative(record.path, base)).c_str(), Printable(record.version).c_str(),
                    Printable(record.hash).c_str());
    }
    return 0;
}

int Verify(const Options& options, const std::string& file)
{
    Module module;
    if (!CheckReadable(file) || !module.Load(options.module)) {
        return kUnreadable;
    }
    std::vector<kelsFILE_RECORD> records;
    std::string base;
    if (!ReadRecords(module, options, file, records, base)) {
        return kUnreadable;
    }
    const bool json = options.Has(kJson);
    nlohmann::json listed = nlohmann::json::array();
    bool allMatch = true;
    for (const kelsFILE_RECORD& record : records) {
        // What is not a regular file is named as what it is, and is never opened in a way that
        // could block (a FIFO) or take a terminal.
        struct stat st;
        std::string why;
        const char* verdict = "OK";
        // Only ENOENT from lstat means MISSING; any other lstat result goes on to the open, and
        // any open failure gives FAILED.
        if (lstat(record.path.c_str(), &st) != 0 && errno == ENOENT) {
            verdict = "MISSING";
            why = "it does not exist";
        } else if (!yx::plat::yxcFd(yx::plat::yxfOpenRegularFile(record.path, &why)).IsOpen()) {
            verdict = "FAILED";
            // This reason goes to standard error at once and also into why for the JSON list.
            Error(kTool, record.path + ": " + why);
        } else if (!kelcUtil::IsHashAccepted(record, kelcUtil::GetFileHash(record.path))) {
            verdict = "FAILED";
            why = "its contents are not the recorded ones (SHA-256)";
        }
        // Only OK starts with 'O', which tells success from FAILED and MISSING.
        const bool ok = verdict[0] == 'O';
        allMatch = allMatch && ok;
        // --changed hides matching files from the output but not from allMatch, so the exit status
        // still covers every record.
        if (ok && options.Has(kChanged)) {
            continue;
        }
        if (json) {
            listed.push_back({{"program", JsonText(record.program)},
                              {"path", JsonText(Relative(record.path, base))},
                              {"result", verdict},
                              {"reason", JsonText(why)}});
        } else {
            std::printf("%s %s\n", verdict, Printable(Relative(record.path, base)).c_str());
        }
    }
    // In JSON mode nothing is printed per file; the whole result is one object, and if it cannot
    // be printed the exit status is 2.
    if (json && !PrintJson({{"file", JsonText(file)},
                            {"files", listed},
                            {"verdict", allMatch ? "every recorded file matches" : "a recorded file differs"},
                            {"status", allMatch ? 0 : kDiffers}})) {
        return kUnreadable;
    }
    return allMatch ? 0 : kDiffers;
}

int Version(const Options& options)
{
    // CheckCommand admits only get or remove with three operands, or set or up with four: [1] the
    // action, [2] the installed file, [3] the version or the field name.
    const std::string& action = options.operands[1];
    const std::string& file = options.operands[2];
    // An empty program means no --program filter.
    const std::string program = options.Has(kProgram) ? options.One(kProgram) : "";
    Module module;
    if (!CheckReadable(file) || !module.Load(options.module)) {
        return kUnreadable;
    }
    kelcUtil util(module.Get());
    // Used only to name the information file in messages.
    const std::string info = kelcUtil::GetRealKelInfoPath(file);
    bool done = false;
    if (action == "get") {
        yx::cmn::yxString version;
        done = util.GetVersion(file, program, version);
        if (done) {
            std::printf("%s\n", Printable(version).c_str());
            return 0;
        }
        Error(kTool, file + " has no version record in " + info + ", or no longer matches its recorded hash");
        return kDiffers;
    }
    if (action == "set") {
        done = util.SetVersion(file, program, options.operands[3]);
    } else if (action == "up") {
        static const std::map<std::string, kel::cmn::keleVersionType> fields = {
            {"major", kel::cmn::kelVERSION_TYPE_MAJOR},
            {"minor", kel::cmn::kelVERSION_TYPE_MINOR},
            {"build", kel::cmn::kelVERSION_TYPE_BUILD},
            {"revision", kel::cmn::kelVERSION_TYPE_REVISION},
        };
        // fields.at cannot throw: CheckCommand refuses any other field name.
        done = util.FileVersionUp(file, fields.at(options.operands[3]), program);
    } else {
        // After CheckCommand the only remaining action here is remove.
        done = util.RemoveVersion(file, program);
    }
    if (!done) {
        Error(kTool,
              "cannot " + action + " the version record of " + file + " in " + info +
                  (action == "up" ? ": it has no record, or no longer matches its recorded hash" : ""));
        return kDiffers;
    }
    return 0;
}

// Which options each command takes, and how many operands after the command's name.
struct Command {
    // operands counts the command name itself: create takes nothing after it, show and verify take
    // FILE; version's 0 means its count is checked per action further down.
    std::vector<int> allowed;
    std::vector<int> required;
    size_t operands;
};

// Returns the first reason the command line is refused, or an empty string; the command functions
// index operands and call One on the strength of what passes here.
std::string CheckCommand(const Options& options)
{
    static const std::map<std::string, Command> commands = {
        {"create", {{kRoot, kOutput, kProgram, kSetVersion}, {kRoot, kOutput}, 1}},
        {"show", {{kList}, {}, 2}},
        {"verify", {{kChanged, kJson}, {}, 2}},
        {"version", {{kProgram}, {}, 0}},
        {"check", {{kProduct, kQuiet, kJson}, {}, 1}},
    };
    if (options.operands.empty()) {
        return "no command given";
    }
    const std::string& name = options.operands[0];
    const auto it = commands.find(name);
    if (it == commands.end()) {
        return "unknown command '" + name + "'";
    }
    const Command& command = it->second;
    static const std::map<int, const char*> names = {
        {kRoot, "--root"},     {kOutput, "--output"},   {kProgram, "--program"}, {kSetVersion, "--version"},
        {kList, "--list"},     {kChanged, "--changed"}, {kProduct, "--product"}, {kQuiet, "--quiet"},
        {kModule, "--module"}, {kJson, "--json"}};
    for (const auto& [id, values] : options.given) {
        // The check finds the module where the helper finds it, in the product folder.
        if (id == kModule && name != "check") {
            continue;
        }
        // --module reaches this test only for check, whose allowed list omits it, so check refuses
        // --module.
        if (std::find(command.allowed.begin(), command.allowed.end(), id) == command.allowed.end()) {
            return std::string("option '") + names.at(id) + "' is not used by " + name;
        }
        // Only create may repeat --program; for version it names a single program.
        const bool repeatable = id == kProgram && name == "create";
        if (values.size() > 1 && !repeatable) {
            return std::string("option '") + names.at(id) + "' given twice";
        }
    }
    for (const int id : command.required) {
        if (!options.Has(id)) {
            return name + " needs " + names.at(id);
        }
    }
    // An explicit empty --product is refused, so an empty string passed to the check always means
    // the option was not given.
    if (name == "check" && options.Has(kProduct) && options.One(kProduct).empty()) {
        return "--product needs a folder";
    }
    if (name == "create" && options.Has(kProgram)) {
        for (const std::string& text : options.given.at(kProgram)) {
            const size_t equals = text.find('=');
            // NAME= passes with an empty subfolder; =bin and bin are refused.
            if (equals == std::string::npos || equals == 0) {
                return "--program takes NAME=SUBDIR with create, not '" + text + "'";
            }
        }
    }
    if (name == "create" && options.Has(kSetVersion)) {
        yx::cmn::yxString normal;
        if (!kelcUtil::NormalizeVersion(options.One(kSetVersion), normal)) {
            return "a version has four fields, as in 1.0.0.0, not '" + options.One(kSetVersion) + "'";
        }
    }
    if (name != "version") {
        // Example: show a b has three operands against two and gets too many arguments.
        return options.operands.size() == command.operands  ? ""
               : options.operands.size() < command.operands ? name + " needs FILE"
                                                            : "too many arguments";
    }
    if (options.operands.size() < 2) {
        return "version needs get, set, up or remove";
    }
    const std::string& action = options.operands[1];
    const size_t wanted = action == "get" || action == "remove" ? 3
                          : action == "set" || action == "up"   ? 4
                                                                : 0;
    if (wanted == 0) {
        return "unknown version command '" + action + "'";
    }
    if (options.operands.size() != wanted) {
        return options.operands.size() < wanted ? "version " + action + " needs more arguments"
                                                : "too many arguments";
    }
    if (action == "set") {
        yx::cmn::yxString normal;
        if (!kelcUtil::NormalizeVersion(options.operands[3], normal)) {
            return "a version has four fields, as in 1.0.0.0, not '" + options.operands[3] + "'";
        }
    }
    if (action == "up" && options.operands[3] != "major" && options.operands[3] != "minor" &&
        options.operands[3] != "build" && options.operands[3] != "revision") {
        return "version up raises major, minor, build or revision, not '" + options.operands[3] + "'";
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // "--version" alone asks for the program's version; after a command it is create's value.
    const bool versionValue = argc > 2;
    std::vector<kelsTOOL_OPTION> table = {
        {"module", true, kModule},   {"root", true, kRoot},    {"output", true, kOutput},
        {"program", true, kProgram}, {"list", false, kList},   {"changed", false, kChanged},
        {"product", true, kProduct}, {"quiet", false, kQuiet}, {"json", false, kJson},
    };
    if (versionValue) {
        table.push_back({"version", true, kSetVersion});
    }
    const int parsed = Parse(
        kTool, argc, argv, table,
        [&](int id, const char* value) {
            // Flags arrive with a null value and are kept as an empty string so Has still sees
            // them.
            options.given[id].emplace_back(value != nullptr ? value : "");
            if (id == kModule) {
                // --module is refused as a duplicate here because options.module is overwritten at
                // once below.
                if (options.given[id].size() > 1) {
                    return std::string("option '--module' given twice");
                }
                options.module = value;
            }
            return std::string();
        },
        options.operands);
    // Any result other than kelCONTINUE is returned as the exit status.
    if (parsed != kelCONTINUE) {
        return parsed;
    }
    const std::string refused = CheckCommand(options);
    if (!refused.empty()) {
        return UsageError(kTool, refused);
    }
    // CheckCommand has ensured a first operand naming a known command.
    const std::string& command = options.operands[0];
    if (command == "create") {
        return Create(options);
    }
    if (command == "show") {
        return Show(options, options.operands[1]);
    }
    if (command == "verify") {
        return Verify(options, options.operands[1]);
    }
    if (command == "check") {
        // The helper's checks read what only root may read and lease what only root may lease:
        // run as anyone else they would fail for reasons the helper never meets.
        if (geteuid() != 0) {
            Error(kTool, "check must be run as root, as the helper runs");
            return kUnreadable;
        }
        // An absent --product is passed as an empty string.
        return kelfRunInfoCheck(options.Has(kProduct) ? options.One(kProduct) : "", options.Has(kQuiet),
                                options.Has(kJson));
    }
    // After CheckCommand only version is left.
    return Version(options);
}
