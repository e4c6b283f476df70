// The information file end to end, as the helper reads it: located from an installed file,
// bounded, decrypted by the signed module, checked for nesting, parsed and walked. The first
// input byte picks the form of the rest: odd, plaintext the fuzzer encrypts with the product
// cipher (so the walk sees documents); even, the raw bytes of the file (so decryption and the
// bounds see garbage). In both, the first line is the program name and the rest the file.
#include "kelDefine.h"
#include "kelcCrypto.h"
#include "kelcUtil.h"
#include "yxFuzzCheck.h"
#include "yxXml/yxcMarkup.h"
#include "yxXml/yxfXmlNesting.h"
#include "yxcZqCryptoManager.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The installed file whose entry the documents describe; the seeds record its SHA-256.
constexpr char kInstalledBody[] = "uninstaller executable, build 17\n";

struct Tree {
    std::string root;
    std::string installed;
    std::string info;
    std::string hash; // lower case
    yxcZqCryptoManager* manager = nullptr;
};

const Tree& Product()
{
    static const Tree tree = [] {
        Tree t;
        const char* tmp = getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-kelinfo.XXXXXX";
        yxfFuzzCheck(mkdtemp(dir.data()) != nullptr);
        t.root = fs::canonical(dir).string();
        static const std::string remove = t.root;
        atexit([] {
            std::error_code ignored;
            fs::remove_all(remove, ignored);
        });
        t.installed = t.root + "/" + kel::cmn::kelUNINST_SUBPATH;
        fs::create_directories(fs::path(t.installed).parent_path());
        std::ofstream(t.installed, std::ios::binary) << kInstalledBody;
        t.info = t.root + "/" KEL_SETTING_INFO_FILE;
        // The manager verifies and loads a copy, as the helper does with the installed module.
        const std::string module = t.root + "/" KEL_SETTING_MODULE_FILE;
        fs::copy_file(ZQCF_PATH, module);
        t.manager = yxcZqCryptoManager::GetInstance(module);
        yxfFuzzCheck(t.manager != nullptr);
        t.hash = kelcUtil::GetFileHash(t.installed);
        yxfFuzzCheck(t.hash.size() == 64);
        return t;
    }();
    return tree;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool WriteRaw(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out.good();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const Tree& tree = Product();
    const bool plaintext = (data[0] & 1) != 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = input.find('\n');
    const std::string program = newline == std::string::npos ? "" : input.substr(0, newline);
    const std::string body = newline == std::string::npos ? input : input.substr(newline + 1);

    kelcCrypto crypto(tree.manager);
    unlink(tree.info.c_str());
    if (plaintext) {
        if (!crypto.EncryptStringToFile(body, tree.info)) {
            yxfFuzzCheck(body.empty());
            return 0;
        }
    } else {
        yxfFuzzCheck(WriteRaw(tree.info, body));
    }

    kelcUtil util(&crypto);
    std::string text;
    const bool read = util.GetKelInfoData(tree.installed, text);
    if (read) {
        yxfFuzzCheck(text.find('\0') == std::string::npos);
        yxfFuzzCheck(yx::cmn::yxfXmlNestingWithin(text, kel::cmn::kelINFO_NESTING_MAX));
    }
    if (plaintext) {
        // What was encrypted is what is read, up to its first zero byte, whenever it is
        // within the bounds; the ciphertext is at most one block longer than the text.
        const std::string expected = body.substr(0, body.find('\0'));
        const bool bounded = body.size() + 16 <= kel::cmn::kelINFO_FILE_MAX &&
                             yx::cmn::yxfXmlNestingWithin(expected, kel::cmn::kelINFO_NESTING_MAX);
        yxfFuzzCheck(read == bounded);
        if (read) {
            yxfFuzzCheck(text == expected);
        }
    }

    const bool intact = util.CheckIntegrity(tree.installed, program);
    if (intact) {
        // Passing means the document, as the parser reads it, records this file's hash (or
        // sub-hash) in some case. The parser's reading is what counts: a stray '&' in the raw
        // text may be dropped by it, so the document is printed again before the search.
        yx::cmn::yxcMarkup parsed;
        std::string printed;
        yxfFuzzCheck(read && parsed.XmlLoadMemory(text) && parsed.XmlGetString(printed));
        yxfFuzzCheck(Lower(printed).find(tree.hash) != std::string::npos);
    }
    // The check through a descriptor on the same, unchanged file comes to the same answer.
    const int fd = open(tree.installed.c_str(), O_RDONLY | O_CLOEXEC);
    yxfFuzzCheck(fd >= 0);
    yxfFuzzCheck(util.CheckOpenFileIntegrity(tree.installed, fd, program) == intact);
    close(fd);

    std::string version;
    if (util.GetVersion(tree.installed, program, version)) {
        yxfFuzzCheck(read);
    }
    std::vector<kel::cmn::kelsFILE_RECORD> records;
    if (util.GetFileRecords(tree.info, records)) {
        // Every reader keeps to the same bounds.
        yxfFuzzCheck(read);
        for (const kel::cmn::kelsFILE_RECORD& record : records) {
            if (kelcUtil::IsHashAccepted(record, tree.hash)) {
                yxfFuzzCheck(Lower(record.hash) == tree.hash || Lower(record.subHash) == tree.hash);
            }
        }
    }
    return 0;
}
