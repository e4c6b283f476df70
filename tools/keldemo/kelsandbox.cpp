// Builds a sandbox product folder for the helper's demo and tests:
//
//   kelsandbox --product DIR --module FILE --uninstaller FILE [--cipher-module FILE]
//
//   DIR/libzqcf_osx_u.dylib                        copy of FILE given by --module
//   DIR/KEL/keluninst.app/Contents/MacOS/keluninst  copy of FILE given by --uninstaller
//   DIR/Payload/                                   the files the uninstaller removes
//   DIR/kelinfo.yxc                                encrypted installation information with the
//                                                  SHA-256 of the uninstaller and the payload
//
// The information file is encrypted through the vendor module given by --cipher-module (the
// --module file by default), verified and loaded as the helper does it, so a sandbox can carry
// a module the helper must refuse. DIR must not exist yet, or be empty. Nothing in it is left
// writable by group or others.
// Exit status: 0 done, 1 failed (a line on standard error says why), 2 usage.
#include "kelcCrypto.h"
#include "kelcUtil.h"
#include "yxCore/yxcStringUtil.h"
#include "yxcZqCryptoManager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kUninstDir[] = "KEL/keluninst.app/Contents/MacOS";
constexpr char kVersion[] = "0001.0005.0000.0000";

const std::map<std::string, std::string> kPayload = {
    {"readme.txt", "Tessaly sandbox product: removed by its uninstaller.\n"},
    {"settings.conf", "mode=demo\n"},
};

bool Fail(const std::string& why)
{
    std::fprintf(stderr, "kelsandbox: %s\n", why.c_str());
    return false;
}

bool CopyExecutable(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error || !fs::copy_file(from, to, error) || error) {
        return Fail("cannot copy " + from.string() + " to " + to.string());
    }
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, error);
    return !error || Fail("cannot make " + to.string() + " executable");
}

bool WritePayload(const fs::path& product)
{
    std::error_code error;
    fs::create_directories(product / "Payload", error);
    for (const auto& [name, text] : kPayload) {
        std::ofstream out(product / "Payload" / name, std::ios::binary);
        if (!(out << text) || !(out.close(), out)) {
            return Fail("cannot write the payload");
        }
    }
    return !error || Fail("cannot create the payload folder");
}

std::string FileEntry(const fs::path& file, const std::string& name)
{
    return "<file_info name=\"" + name + "\" hash=\"" + kelcUtil::GetFileHash(file.string()) +
           "\" version=\"" + kVersion + "\"/>\n";
}

bool WriteInfo(const fs::path& product, const std::string& cipherModule)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policy>\n<version>" +
                      std::string(kVersion) + "</version>\n<files_info>\n";
    xml += "<directory_info name=\"keluninst\" path=\"" + std::string(kUninstDir) + "\">\n" +
           FileEntry(product / kUninstDir / "keluninst", "keluninst") + "</directory_info>\n";
    xml += "<directory_info name=\"payload\" path=\"Payload\">\n";
    for (const auto& entry : kPayload) {
        xml += FileEntry(product / "Payload" / entry.first, entry.first);
    }
    xml += "</directory_info>\n</files_info>\n</policy>\n";

    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(cipherModule);
    if (manager == nullptr) {
        return Fail("the cipher module " + cipherModule + " does not verify");
    }
    bool written = false;
    {
        kelcCrypto crypto(manager);
        written = crypto.EncryptStringToFile(xml, (product / "kelinfo.yxc").string());
    }
    // Only a module that loaded and initialised encrypts: read the file back to be sure.
    bool genuine = false;
    {
        kelcUtil util(manager);
        genuine = written && util.CheckIntegrity((product / kUninstDir / "keluninst").string(), "keluninst");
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
    for (auto it = fs::recursive_directory_iterator(product, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_symlink()) {
            fs::permissions(it->path(), open, fs::perm_options::remove, error);
        }
    }
    return !error || Fail("cannot close the product folder to other users");
}

int Usage()
{
    std::fprintf(stderr, "usage: kelsandbox --product DIR --module FILE --uninstaller FILE [--cipher-module FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        const bool known = name == "--product" || name == "--module" || name == "--uninstaller" || name == "--cipher-module";
        if (!known || i + 1 >= argc || options.count(name)) {
            return Usage();
        }
        options[name] = argv[i + 1];
    }
    if (!options.count("--product") || !options.count("--module") || !options.count("--uninstaller")) {
        return Usage();
    }
    const fs::path product = options["--product"];
    const std::string cipherModule = options.count("--cipher-module") ? options["--cipher-module"] : options["--module"];

    std::error_code error;
    if (fs::exists(product, error) && !fs::is_empty(product, error)) {
        Fail(product.string() + " exists and is not empty");
        return 1;
    }
    const bool ok = CopyExecutable(options["--module"], product / "libzqcf_osx_u.dylib") &&
                    CopyExecutable(options["--uninstaller"], product / kUninstDir / "keluninst") &&
                    WritePayload(product) && WriteInfo(product, cipherModule) && CloseToOthers(product);
    return ok ? 0 : 1;
}
