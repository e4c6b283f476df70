// The module manager on really signed module files: every verification and loading outcome,
// the singleton's life, and the calls that must not reach the module.
#include "kelTestNames.h"
#include "yxTestTempDir.h"
#include "yxcZqCryptoManager.h"
#include "zqcf/zqcfModule.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using yxtest::Bytes;

// The calls one process made into a recording module variant.
class CallRecord {
public:
    // The record file is shared across runs and processes. The size noted now lets Calls read only
    // what was appended after this point.
    CallRecord() : m_start(yxtest::ReadBytes(ZQCF_RECORD_FILE).size()) {}
    std::vector<std::string> Calls() const
    {
        const Bytes all = yxtest::ReadBytes(ZQCF_RECORD_FILE);
        std::istringstream lines(
            std::string(all.begin() + static_cast<long>(std::min(m_start, all.size())), all.end()));
        const std::string me = std::to_string(getpid());
        std::vector<std::string> calls;
        std::string pid;
        std::string call;
        // Lines are "pid call" pairs, and only this process's calls are kept.
        while (lines >> pid >> call) {
            if (pid == me) {
                calls.push_back(call);
            }
        }
        return calls;
    }

private:
    size_t m_start;
};

// GetInstance("") creates nothing, so it serves as a query for the current singleton. SetUp uses
// it to catch an instance left by another test, and TearDown frees whatever remains.
class ZqManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Ok());
        ASSERT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr) << "an instance leaked from another test";
    }
    void TearDown() override { yxcZqCryptoManager::FreeInstance(); }

    // A temporary copy under the product's file name; tests that delete must not hit build outputs.
    std::string Install(const char* built, const std::string& name = keltest::kModuleFile)
    {
        // Every row reuses the same name in the temporary folder, so callers unlink the copy
        // before the next Install.
        const std::string path = m_dir.PathOf(name);
        EXPECT_TRUE(yxtest::CopyFile(built, path)) << built;
        return path;
    }

    // Encrypts and decrypts one short text through the manager.
    static bool RoundTrips(yxcZqCryptoManager* manager)
    {
        // A 32-byte key, zero except one byte. Five bytes in CBC must encrypt to exactly 16 and
        // decrypt back to the same five bytes.
        _tag_sk_key_buffer key{};
        key.keyLen = 32;
        key.key[5] = 0x55;
        uint8_t plain[5] = {'h', 'e', 'l', 'l', 'o'};
        uint8_t cipher[16] = {};
        uint32_t cipherLen = sizeof cipher;
        if (manager->ZqEncSymk(&key, ARIA_OP_MODE_CBC, plain, 5, cipher, &cipherLen) != 0 ||
            cipherLen != 16) {
            return false;
        }
        uint8_t back[16] = {};
        uint32_t backLen = sizeof back;
        return manager->ZqDecSymk(&key, ARIA_OP_MODE_CBC, cipher, 16, back, &backLen) == 0 && backLen == 5 &&
               std::equal(plain, plain + 5, back);
    }

    yxtest::TempDir m_dir;
};

struct Outcome {
    const char* name;
    const char* built;
    bool instance; // GetInstance gives an instance
    bool kept;     // the module file is still on disk afterwards
    bool works;    // the instance's cipher calls reach a module
};

// Rows failing signature or requirement checks give no instance and keep the file. Rows that
// verify but fail to load give an instance that does not work, and their file is deleted.
const Outcome kOutcomes[] = {
    {"vendor team", ZQCF_PATH, true, true, true},
    {"unsigned", ZQCF_UNSIGNED_PATH, false, true, false},
    {"another team", ZQCF_OTHERTEAM_PATH, false, true, false},
    {"leaf without the developer marker", ZQCF_NOMARKER_PATH, false, true, false},
    {"chain to another root", ZQCF_ROGUE_PATH, false, true, false},
    {"requirements not ending in the team", ZQCF_FOREIGNREQ_PATH, false, true, false},
    {"verified, rejected by the loader", ZQCF_NOTLOADABLE_PATH, true, false, false},
    {"verified, initialise fails", ZQCF_INITFAIL_PATH, true, false, false},
    {"verified, no entry symbol", ZQCF_NOENTRY_PATH, true, false, false},
    {"verified, entry gives no object", ZQCF_NULLENTRY_PATH, true, false, false},
};

TEST_F(ZqManager, GetInstanceOutcomes)
{
    for (const Outcome& o : kOutcomes) {
        SCOPED_TRACE(o.name);
        const std::string path = Install(o.built);
        yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(path);
        EXPECT_EQ(manager != nullptr, o.instance);
        EXPECT_EQ(yxtest::Exists(path), o.kept);
        if (manager != nullptr) {
            EXPECT_EQ(RoundTrips(manager), o.works);
            uint8_t buffer[32] = {};
            uint32_t length = sizeof buffer;
            _tag_sk_key_buffer key{};
            key.keyLen = 32;
            // A non-working instance answers each cipher call with 4 and leaves the output length
            // as it was.
            if (!o.works) {
                EXPECT_EQ(manager->ZqDecSymk(&key, ARIA_OP_MODE_CBC, buffer, 16, buffer, &length), 4u);
                EXPECT_EQ(manager->ZqEncSymk(&key, ARIA_OP_MODE_CBC, buffer, 16, buffer, &length), 4u);
                EXPECT_EQ(manager->ZqEncPK(nullptr, buffer, 1, buffer, 1, buffer, &length), 4u);
                EXPECT_EQ(length, sizeof buffer);
            }
        }
        // FreeInstance reports true only when an instance existed.
        EXPECT_EQ(yxcZqCryptoManager::FreeInstance(), o.instance);
        unlink(path.c_str());
    }
}

// Diagnose makes GetInstance's checks and the load, says which one fails, and keeps nothing:
// no instance, no file deleted. It succeeds exactly where GetInstance gives a working instance.
TEST_F(ZqManager, DiagnoseNamesTheFailingCheckAndKeepsEverything)
{
    // Parallel to kOutcomes. The working row's empty phrase is found in any text, since find("")
    // returns 0.
    const char* const phrases[] = {
        "",
        "not signed",
        "does not meet the requirement of the vendor's team",
        "does not meet the requirement of the vendor's team",
        "signed by an untrusted certificate chain",
        "designated requirement does not end with the vendor's team",
        "the loader refuses it",
        "its initialisation fails with code",
        "no entry symbol",
        "its entry returns no module object",
    };
    static_assert(sizeof phrases / sizeof phrases[0] == sizeof kOutcomes / sizeof kOutcomes[0],
                  "one per outcome");
    for (size_t i = 0; i < sizeof kOutcomes / sizeof kOutcomes[0]; ++i) {
        const Outcome& o = kOutcomes[i];
        SCOPED_TRACE(o.name);
        const std::string path = Install(o.built);
        yxsZqModuleReport report;
        const std::unique_ptr<yxcZqCryptoManager> trial = yxcZqCryptoManager::Diagnose(path, report);
        EXPECT_EQ(trial != nullptr, o.works);
        EXPECT_EQ(report.fault.empty(), o.works) << report.fault;
        EXPECT_NE(report.fault.find(phrases[i]), std::string::npos) << report.fault;
        EXPECT_TRUE(yxtest::Exists(path));
        EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
        if (trial) {
            EXPECT_TRUE(RoundTrips(trial.get()));
        }
        // An unsigned file has no signer, so it has no team or certificates to report.
        if (std::string(o.built) != ZQCF_UNSIGNED_PATH) {
            // The signer's claimed team and both certificates are reported, verified or not.
            EXPECT_FALSE(report.team.empty());
            EXPECT_GE(report.certificates.size(), 2u);
        }
        unlink(path.c_str());
    }
    yxsZqModuleReport report;
    EXPECT_EQ(yxcZqCryptoManager::Diagnose(m_dir.PathOf("absent.dylib"), report), nullptr);
    EXPECT_NE(report.fault.find("cannot be read"), std::string::npos) << report.fault;
}

TEST_F(ZqManager, MissingFileAndEmptyPathGiveNoInstance)
{
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(m_dir.PathOf("absent.dylib")), nullptr);
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
    EXPECT_FALSE(yxcZqCryptoManager::FreeInstance());
}

TEST_F(ZqManager, TamperedModuleIsRefusedAndKept)
{
    const std::string path = Install(ZQCF_PATH);
    Bytes bytes = yxtest::ReadBytes(path);
    ASSERT_GT(bytes.size(), 1000u);
    // One flipped bit is enough for the check to refuse the file, and a refused file is kept, not
    // deleted.
    bytes[600] ^= 0x01; // inside the original bytes, far from the appended signature
    ASSERT_TRUE(yxtest::WriteBytes(path, bytes));
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(path), nullptr);
    EXPECT_TRUE(yxtest::Exists(path));
}

TEST_F(ZqManager, LaterCallsReturnTheFirstInstanceWithoutLookingAtThePath)
{
    const std::string path = Install(ZQCF_PATH);
    yxcZqCryptoManager* first = yxcZqCryptoManager::GetInstance(path);
    ASSERT_NE(first, nullptr);
    // Later calls ignore their argument; an empty path still returns the first instance.
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), first);
    // A file that would fail every check, and one the loader would reject, are not examined.
    const std::string unsignedPath = Install(ZQCF_UNSIGNED_PATH, "other.dylib");
    const std::string broken = Install(ZQCF_NOTLOADABLE_PATH, "broken.dylib");
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(unsignedPath), first);
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(broken), first);
    EXPECT_TRUE(yxtest::Exists(broken));
}

TEST_F(ZqManager, FreeInstanceTwice)
{
    EXPECT_FALSE(yxcZqCryptoManager::FreeInstance());
    ASSERT_NE(yxcZqCryptoManager::GetInstance(Install(ZQCF_PATH)), nullptr);
    EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());
    EXPECT_FALSE(yxcZqCryptoManager::FreeInstance());
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
}

TEST_F(ZqManager, SetInstanceReplacesThePointerOnly)
{
    // SetInstance only swaps the pointer: the caller clears it first and then deletes the object
    // it owns.
    auto* own = new yxcZqCryptoManager(Install(ZQCF_PATH));
    yxcZqCryptoManager::SetInstance(own);
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), own);
    EXPECT_TRUE(RoundTrips(own));
    yxcZqCryptoManager::SetInstance(nullptr);
    EXPECT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
    delete own;
}

TEST_F(ZqManager, ContextIsOpenedOnLoadAndReleasedOnFree)
{
    CallRecord record;
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(Install(ZQCF_RECORDING_PATH));
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(RoundTrips(manager));
    EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());
    // The context opens once at load, serves both cipher calls, and is released once by
    // FreeInstance.
    EXPECT_EQ(record.Calls(), (std::vector<std::string>{"initialise", "encrypt", "decrypt", "release"}));
}

TEST_F(ZqManager, NoContextMeansTheModuleIsNeverCalled)
{
    CallRecord record;
    const std::string path = Install(ZQCF_INITFAIL_PATH);
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(path);
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(yxtest::Exists(path));
    _tag_sk_key_buffer key{};
    key.keyLen = 32;
    uint8_t buffer[32] = {};
    uint32_t length = sizeof buffer;
    EXPECT_EQ(manager->ZqEncSymk(&key, ARIA_OP_MODE_CBC, buffer, 16, buffer, &length), 4u);
    EXPECT_EQ(manager->ZqDecSymk(&key, ARIA_OP_MODE_CBC, buffer, 16, buffer, &length), 4u);
    EXPECT_EQ(manager->ZqEncPK(nullptr, buffer, 1, buffer, 1, buffer, &length), 4u);
    EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());
    // Only the failed initialise reached the module: no cipher call, and no release of a
    // context that never opened.
    EXPECT_EQ(record.Calls(), (std::vector<std::string>{"initialise"}));
}

TEST_F(ZqManager, LoadingAgainReleasesTheFirstContext)
{
    CallRecord record;
    const std::string path = Install(ZQCF_RECORDING_PATH);
    {
        // The constructor's load makes the first "initialise". Loading again releases that context
        // before opening a new one, and UnLoad makes the last "release"; the destructor adds no
        // call.
        yxcZqCryptoManager manager(path);
        EXPECT_TRUE(manager.LoadZqCryptoModule(path));
        EXPECT_TRUE(RoundTrips(&manager));
        manager.UnLoadZqCryptoModule();
        uint8_t buffer[16] = {};
        uint32_t length = sizeof buffer;
        _tag_sk_key_buffer key{};
        // After UnLoad, cipher calls return 4 without reaching the module.
        EXPECT_EQ(manager.ZqEncSymk(&key, ARIA_OP_MODE_CBC, buffer, 1, buffer, &length), 4u);
    }
    EXPECT_EQ(record.Calls(), (std::vector<std::string>{"initialise", "release", "initialise", "encrypt",
                                                        "decrypt", "release"}));
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

TEST_F(ZqManager, PublicKeyEncryptionReachesTheModule)
{
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(Install(ZQCF_PATH));
    ASSERT_NE(manager, nullptr);
    // The public key is passed to the module as DER-encoded SubjectPublicKeyInfo.
    std::unique_ptr<EVP_PKEY, PkeyFree> rsa(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}));
    ASSERT_TRUE(rsa);
    unsigned char* der = nullptr;
    const int derLen = i2d_PUBKEY(rsa.get(), &der);
    ASSERT_GT(derLen, 0);
    zqcf_rsa_public_key key{der, static_cast<uint32_t>(derLen)};

    uint8_t a[] = {'a', 'b'};
    uint8_t b[] = {'c'};
    uint8_t out[256];
    uint32_t outLen = sizeof out;
    // The two inputs are encrypted as one message, "ab" then "c". A 2048-bit key gives 256 bytes
    // of output.
    EXPECT_EQ(manager->ZqEncPK(reinterpret_cast<_RSA_PUBLIC_KEY*>(&key), a, 2, b, 1, out, &outLen), 0u);
    OPENSSL_free(der);
    ASSERT_EQ(outLen, 256u);

    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(rsa.get(), nullptr));
    ASSERT_TRUE(ctx);
    ASSERT_EQ(EVP_PKEY_decrypt_init(ctx.get()), 1);
    // OpenSSL decrypts with OAEP over SHA-256, and getting "abc" back shows the module used that
    // padding and digest.
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()), 1);
    uint8_t plain[256];
    size_t plainLen = sizeof plain;
    ASSERT_EQ(EVP_PKEY_decrypt(ctx.get(), plain, &plainLen, out, outLen), 1);
    EXPECT_EQ(std::string(plain, plain + plainLen), "abc");
}

// An older module once loaded from the same path and still resident must not be handed back
// for the file that path names now: the loader would match it by name alone.
TEST_F(ZqManager, ResidentImageOfAnEarlierFileAtThePathIsNotReused)
{
    const std::string path = Install(ZQCF_INITFAIL_PATH);
    // Loading the failing module through dlopen keeps it resident under this path. Then it is
    // unlinked and the working module is copied to the same path.
    void* stale = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(stale, nullptr) << dlerror();
    ASSERT_EQ(unlink(path.c_str()), 0);
    Install(ZQCF_PATH);

    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(path);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(RoundTrips(manager)) << "the resident image was used instead of the verified file";
    EXPECT_TRUE(yxtest::Exists(path));
    EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());
    dlclose(stale);
}

// The module is loaded from its installed path: a library it ships beside itself, found through
// its run path "$ORIGIN", is found. Without that library beside it the loader refuses the
// module, which is then broken as installed and deleted.
TEST_F(ZqManager, ALibraryBesideTheModuleIsFoundThroughItsOrigin)
{
    // The module finds its companion library beside it in the temporary folder, not beside the
    // build output.
    const std::string path = Install(ZQCF_SIBLINGUSER_PATH);
    const std::string sibling = Install(ZQCF_SIBLING_PATH, "libzqcf_sibling.so");
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(path);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsModuleLoaded());
    EXPECT_TRUE(RoundTrips(manager));
    EXPECT_TRUE(yxtest::Exists(path));
    EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());

    // Without the companion the loader refuses the module: an instance is still given, but nothing
    // is loaded and the file is deleted.
    ASSERT_EQ(unlink(sibling.c_str()), 0);
    manager = yxcZqCryptoManager::GetInstance(path);
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsModuleLoaded());
    EXPECT_FALSE(yxtest::Exists(path));
}

// Failures of the loading mechanism, not of the file: a writer holding the module open, or a
// folder on the way that another user could change. The module is refused for now and kept.
TEST_F(ZqManager, ALoadRefusedForAReasonOfOursKeepsTheModule)
{
    // Each block creates one refusal cause, checks the module is refused and kept, and then undoes
    // the cause. The final load shows the file is still usable.
    const std::string path = Install(ZQCF_PATH);
    {
        const int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        EXPECT_EQ(yxcZqCryptoManager::GetInstance(path), nullptr) << "loaded while open for writing";
        close(writer);
        EXPECT_TRUE(yxtest::Exists(path));
    }
    {
        // A folder writable by everyone anywhere on the module's path is enough to refuse the
        // load.
        ASSERT_EQ(chmod(m_dir.Path().c_str(), 0777), 0);
        EXPECT_EQ(yxcZqCryptoManager::GetInstance(path), nullptr) << "loaded from a folder anyone may change";
        ASSERT_EQ(chmod(m_dir.Path().c_str(), 0700), 0);
        EXPECT_TRUE(yxtest::Exists(path));
    }
    {
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        EXPECT_EQ(yxcZqCryptoManager::GetInstance(path), nullptr) << "loaded a file anyone may write";
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        EXPECT_TRUE(yxtest::Exists(path));
    }
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance(path);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(RoundTrips(manager));
}

} // namespace
