// Builds a sandbox product folder for the helper's demo and tests:
//
//   kelsandbox --product DIR --module FILE --uninstaller FILE [--cipher-module FILE]
//
//   DIR/<KEL_MODULE_FILE>     copy of FILE given by --module
//   DIR/<KEL_UNINST_SUBPATH>  copy of FILE given by --uninstaller
//   DIR/Payload/              the files the uninstaller removes
//   DIR/<KEL_INFO_FILE>       encrypted installation information with the SHA-256 of the
//                             uninstaller and the payload
//
// The information file is made as kelinfo create makes it, encrypted through the vendor module
// given by --cipher-module (the --module file by default), verified and loaded as the helper
// does it, so a sandbox can carry a module the helper must refuse. DIR must not exist yet, or
// be empty; after a failure it is left as it was found. Nothing in it is left writable by
// group or others.
// Exit status: 0 done, 1 failed (a line on standard error says why), 2 usage.
#include "kelBuildSettings.h"
#include "kelInfoCreate.h"
#include "kelToolCli.h"
#include "kelcUtil.h"
#include "yxcZqCryptoManager.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace kel::tool;

namespace {

constexpr char kVersion[] = "0001.0005.0000.0000";

const kelsTOOL kTool = {
    "kelsandbox",
    "kelsandbox --product DIR --module FILE --uninstaller FILE [--cipher-module FILE]",
    "\n"
    "Builds a sandbox product folder DIR for the helper's demo and tests: the module, the\n"
    "uninstaller, a payload, and the encrypted installation information recording them.\n"
    "\n"
    "Options:\n"
    "  --product DIR          the folder to make (absent or empty)\n"
    "  --module FILE          the vendor module copied into DIR\n"
    "  --uninstaller FILE     the uninstaller copied into DIR\n"
    "  --cipher-module FILE   the module that encrypts the information (default: --module)\n"
    "  -h, --help             this text\n"
    "      --version          the program's version\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  failed; a line on standard error says why, and DIR is left as it was found\n"
    "  2  usage error\n",
};

const std::map<std::string, std::string> kPayload = {
    {"readme.txt", KEL_SETTING_PRODUCT_NAME " sandbox product: removed by its uninstaller.\n"},
    {"settings.conf", "mode=demo\n"},
};

bool Fail(const std::string& why, int error = 0)
{
    SystemError(kTool, why, error);
    return false;
}

bool CopyExecutable(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error || !fs::copy_file(from, to, error) || error) {
        return Fail("cannot copy " + from.string() + " to " + to.string(), error.value());
    }
    fs::permissions(to,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    return !error || Fail("cannot make " + to.string() + " executable", error.value());
}

bool WritePayload(const fs::path& product)
{
    std::error_code error;
    fs::create_directories(product / "Payload", error);
    if (error) {
        return Fail("cannot create the payload folder", error.value());
    }
    for (const auto& [name, text] : kPayload) {
        errno = 0;
        std::ofstream out(product / "Payload" / name, std::ios::binary);
        if (!(out << text) || !(out.close(), out)) {
            return Fail("cannot write the payload", errno);
        }
    }
    return true;
}

bool WriteInfo(const fs::path& product, const std::string& cipherModule)
{
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(cipherModule);
    if (manager == nullptr) {
        return Fail("the cipher module " + cipherModule + " does not verify");
    }
    kelsCREATE_REQUEST request;
    request.root = product.string();
    request.output = (product / KEL_SETTING_INFO_FILE).string();
    request.programs = {{"keluninst", "KEL"}, {"payload", "Payload"}};
    request.version = kVersion;
    bool genuine = false;
    {
        kelcUtil util(manager);
        kelsCREATE_ERROR error;
        if (!CreateInfoFile(util, request, &error)) {
            yxcZqCryptoManager::FreeInstance();
            return Fail(error.message, error.error);
        }
        // Only a module that loaded and initialised encrypts: read the file back to be sure.
        genuine = util.CheckIntegrity((product / KEL_SETTING_UNINST_SUBPATH).string(), "keluninst");
    }
    yxcZqCryptoManager::FreeInstance();
    return genuine || Fail("cannot write a readable information file");
}

// The helper relies only on what no other user can change: whatever the umask, nothing in
// the product folder is left writable by group or others.
bool CloseToOthers(const fs::path& product)
{
    constexpr fs::perms open = fs::perms::group_write | fs::perms::others_write;
    std::error_code error;
    fs::permissions(product, open, fs::perm_options::remove, error);
    for (auto it = fs::recursive_directory_iterator(product, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink()) {
            fs::permissions(it->path(), open, fs::perm_options::remove, error);
        }
    }
    return !error || Fail("cannot close the product folder to other users");
}

// Puts DIR back as it was found: gone when it did not exist, else empty.
void Undo(const fs::path& product, bool existed)
{
    std::error_code error;
    if (!existed) {
        fs::remove_all(product, error);
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(product, error)) {
        fs::remove_all(entry.path(), error);
    }
}

} // namespace

int main(int argc, char** argv)
{
    enum { kProduct = 1, kModule, kUninstaller, kCipherModule };
    static const std::map<int, const char*> names = {{kProduct, "--product"},
                                                     {kModule, "--module"},
                                                     {kUninstaller, "--uninstaller"},
                                                     {kCipherModule, "--cipher-module"}};
    std::map<int, std::string> options;
    std::vector<std::string> operands;
    const int parsed = Parse(
        kTool, argc, argv,
        {{"product", true, kProduct},
         {"module", true, kModule},
         {"uninstaller", true, kUninstaller},
         {"cipher-module", true, kCipherModule}},
        [&](int id, const char* value) {
            return options.emplace(id, value).second
                       ? std::string()
                       : std::string("option '") + names.at(id) + "' given twice";
        },
        operands);
    if (parsed != kelCONTINUE) {
        return parsed;
    }
    if (!operands.empty()) {
        return UsageError(kTool, "unexpected argument '" + operands[0] + "'");
    }
    for (const int id : {kProduct, kModule, kUninstaller}) {
        if (!options.count(id)) {
            return UsageError(kTool, std::string("missing ") + names.at(id));
        }
    }
    const fs::path product = options[kProduct];
    const std::string cipherModule = options.count(kCipherModule) ? options[kCipherModule] : options[kModule];

    std::error_code error;
    const bool existed = fs::exists(product, error);
    if (existed && !fs::is_empty(product, error)) {
        Fail(product.string() + " exists and is not empty");
        return 1;
    }
    const bool ok = CopyExecutable(options[kModule], product / KEL_SETTING_MODULE_FILE) &&
                    CopyExecutable(options[kUninstaller], product / KEL_SETTING_UNINST_SUBPATH) &&
                    WritePayload(product) && WriteInfo(product, cipherModule) && CloseToOthers(product);
    if (!ok) {
        Undo(product, existed);
    }
    return ok ? 0 : 1;
}
