// CheckIntegrity against a 20,000-entry information file whose matching entry is the last one,
// with a 64 MiB tested file, next to its parts measured in the same run: decrypting the
// information file, TinyXML's parse of the plaintext and GetSHA2FromFile of the tested file.
// Then the whole check on documents of growing size with a small tested file, to show that
// the cost per entry stays flat.
//   bench_kelcUtil [rounds] [MiB]      defaults: 9 rounds, a 64 MiB tested file
#include "kelBuildSettings.h"
#include "kelcCrypto.h"
#include "kelcUtil.h"
#include "yxCrypto/yxcHash.h"
#include "yxXml/yxcMarkup.h"
#include "yxcZqCryptoManager.h"

#include "support/BenchStats.h"
#include "support/InfoDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double TimeMs(F&& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using benchstats::Median;

bool WriteFile(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

// A product folder with the information document of dirs x files entries, whose last entry
// names a tested file of `size` bytes and records its real hash. Returns the tested file.
std::string Install(kelcCrypto& crypto, const fs::path& root, int dirs, int files, size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>((i * 2654435761u) >> 24);
    }
    const fs::path tested = root / infodoc::LastEntry(dirs, files);
    if (!WriteFile(tested, body)) {
        return "";
    }
    std::string doc = infodoc::Make(dirs, files);
    const std::string fake = infodoc::Hash(dirs * files - 1);
    const size_t at = doc.rfind(fake);
    yx::cmn::yxcHash hash;
    doc.replace(at, fake.size(), hash.GetSHA2FromFile(tested.string()));
    return crypto.EncryptStringToFile(doc, (root / KEL_SETTING_INFO_FILE).string()) ? tested.string() : "";
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 64;
    char pattern[] = "/tmp/kelutil-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path top = pattern;
    const fs::path module = top / KEL_SETTING_MODULE_FILE;
    fs::copy_file(ZQCF_PATH, module);
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(module.string());
    if (manager == nullptr) {
        std::fprintf(stderr, "the module did not verify or load\n");
        fs::remove_all(top);
        return 1;
    }
    bool ok = true;
    {
        kelcCrypto crypto(manager);
        kelcUtil util(manager);
        const fs::path root = top / "Example Product";
        const std::string tested = Install(crypto, root, 200, 100, static_cast<size_t>(mib) << 20);
        const std::string info = (root / KEL_SETTING_INFO_FILE).string();
        ok = !tested.empty();

        std::vector<double> decrypt, parse, hash, check, load;
        for (int i = 0; ok && i < rounds; ++i) {
            std::string text;
            decrypt.push_back(TimeMs([&] { ok = crypto.DecryptFileToString(info, text) && ok; }));
            parse.push_back(TimeMs([&] {
                TiXmlDocument doc;
                doc.Parse(text.c_str());
                ok = !doc.Error() && ok;
            }));
            hash.push_back(TimeMs([&] {
                yx::cmn::yxcHash engine;
                ok = !engine.GetSHA2FromFile(tested).empty() && ok;
            }));
            check.push_back(TimeMs([&] { ok = util.CheckIntegrity(tested, "keluninst") && ok; }));
            // Not a part of the sum: where the check's own parse stands against TinyXML's.
            load.push_back(TimeMs([&] {
                yx::cmn::yxcMarkup markup;
                ok = markup.XmlLoadMemory(text) && ok;
            }));
        }
        if (ok) {
            const double parts = Median(decrypt) + Median(parse) + Median(hash);
            std::printf("20000 entries, last one matching, %d MiB tested file (%d rounds, medians)\n", mib,
                        rounds);
            std::printf("  decrypt information file   %8.2f ms\n", Median(decrypt));
            std::printf("  TinyXML parse of plaintext %8.2f ms\n", Median(parse));
            std::printf("  GetSHA2FromFile            %8.2f ms\n", Median(hash));
            std::printf("  sum of parts               %8.2f ms\n", parts);
            std::printf("  CheckIntegrity             %8.2f ms   ratio %.3f (target <= 1.2)\n", Median(check),
                        Median(check) / parts);
            std::printf("  (yxcMarkup XmlLoadMemory   %8.2f ms, for comparison)\n", Median(load));
        }

        std::printf("CheckIntegrity, 4 KiB tested file, last entry matching\n");
        // Up to the 20,000 entries above: more would pass the information file's size cap, and
        // the check would refuse the file unread.
        for (int dirs : {25, 50, 100, 200}) {
            const fs::path small = top / ("scale" + std::to_string(dirs));
            const std::string file = Install(crypto, small, dirs, 100, 4096);
            std::vector<double> times;
            for (int i = 0; ok && !file.empty() && i < rounds; ++i) {
                times.push_back(TimeMs([&] { ok = util.CheckIntegrity(file, "keluninst") && ok; }));
            }
            ok = ok && !file.empty();
            if (ok) {
                const double ms = Median(times);
                std::printf("  %6d entries %8.2f ms  %6.3f us/entry\n", dirs * 100, ms,
                            ms * 1000.0 / (dirs * 100));
            }
        }
    }
    yxcZqCryptoManager::FreeInstance();
    fs::remove_all(top);
    if (!ok) {
        std::fprintf(stderr, "a check failed\n");
    }
    return ok ? 0 : 1;
}
