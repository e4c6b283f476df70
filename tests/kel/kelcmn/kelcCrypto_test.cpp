// The product file cipher on the really built, signed module: round trips, the file format
// (the module's ciphertext and nothing else, checked against OpenSSL's ARIA-256-CBC with the
// build's key and IV), and every failure result.
#include "kelDefine.h"
#include "kelTestNames.h"
#include "kelcCrypto.h"
#include "yxTestTempDir.h"
#include "yxcZqCryptoManager.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

using yx::cmn::yxString;
using yxtest::Bytes;

Bytes FromHex(const std::string& hex)
{
    Bytes out;
    // Reads two hex digits at a time and drops a trailing odd digit, so "abc" gives the single
    // byte 0xab; a non-hex pair makes std::stoul throw, which fails the test.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::string ToLowerHex(const Bytes& bytes)
{
    // Each byte becomes two lowercase digits, high nibble first: 0xA0 becomes "a0". This is the
    // form AriaEncryptWBLT returns.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

// Lets unique_ptr release the OpenSSL context on every return path of OpenSslEncrypt, including
// the early failure return.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Oracle: OpenSSL's ECB or CBC encryption; padding as asked.
Bytes OpenSslEncrypt(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv, const Bytes& plain,
                     bool pad = true)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    // Padding adds at most one 16-byte block, so 32 spare bytes always fit the result; the vector
    // is cut back to the length actually written below.
    Bytes out(plain.size() + 32);
    int n = 0;
    int tail = 0;
    // If any OpenSSL step fails, this returns an empty vector. That can never equal a real
    // non-empty ciphertext, so comparisons against it fail instead of passing by accident.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key, iv) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &n, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail) != 1) {
        return {};
    }
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

Bytes ProductCiphertext(const Bytes& plain)
{
    // The expected file format is plain ARIA-256-CBC with the build's IV and ariaMK as key. There
    // is no header, which is why lengths below equal GetEncryptCalcDataLen exactly.
    const Bytes iv = FromHex(KEL_TEST_IV_HEX);
    return OpenSslEncrypt(EVP_aria_256_cbc(), kel::cmn::ariaMK, iv.data(), plain);
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

class KelcCrypto : public ::testing::Test {
protected:
    // Each test must start with no manager instance, so GetInstance("") has to return null here.
    // TearDown frees the instance so the next test starts the same way.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Ok());
        ASSERT_EQ(yxcZqCryptoManager::GetInstance(""), nullptr);
    }
    void TearDown() override { yxcZqCryptoManager::FreeInstance(); }

    // Copies the built module into the temporary folder under the module file name and opens it
    // there. A failed copy is only an EXPECT, so callers still check the manager they get.
    yxcZqCryptoManager* Load(const char* built)
    {
        const std::string path = m_dir.PathOf(keltest::kModuleFile);
        EXPECT_TRUE(yxtest::CopyFile(built, path));
        return yxcZqCryptoManager::GetInstance(path);
    }
    std::string Path(const std::string& name) const { return m_dir.PathOf(name); }

    yxtest::TempDir m_dir;
};

TEST(KelcCryptoLength, NextMultipleOfSixteenAbove)
{
    // The length calculation needs no module, so a null manager is enough.
    kelcCrypto crypto(nullptr);
    const struct {
        uint32_t n;
        uint32_t expected;
    } cases[] = {{0, 16},         {1, 16}, {15, 16}, {16, 32}, {40, 48}, {0xFFFFFFEFu, 0xFFFFFFF0u},
                 {0xFFFFFFF0u, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(crypto.GetEncryptCalcDataLen(c.n), c.expected) << c.n;
    }
}

TEST_F(KelcCrypto, EncryptFileWritesExactlyTheModuleCiphertext)
{
    yxcZqCryptoManager* manager = Load(ZQCF_PATH);
    ASSERT_NE(manager, nullptr);
    kelcCrypto crypto(manager);
    // The sizes sit on both sides of the 16-byte block edge. 16 must produce 32 bytes because a
    // whole padding block is added.
    for (const size_t n : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{4096}}) {
        Bytes plain(n);
        for (size_t i = 0; i < n; ++i) {
            // The byte pattern also depends on n, so plaintexts of different sizes do not share a
            // prefix.
            plain[i] = static_cast<uint8_t>(i * 13 + n);
        }
        ASSERT_TRUE(yxtest::WriteBytes(Path("plain"), plain));
        ASSERT_TRUE(crypto.EncryptFile(Path("plain"), Path("cipher"))) << n;
        const Bytes cipher = yxtest::ReadBytes(Path("cipher"));
        EXPECT_EQ(cipher.size(), crypto.GetEncryptCalcDataLen(static_cast<uint32_t>(n))) << n;
        EXPECT_EQ(cipher, ProductCiphertext(plain)) << n;

        ASSERT_TRUE(crypto.DecryptFile(Path("cipher"), Path("back"))) << n;
        EXPECT_EQ(yxtest::ReadBytes(Path("back")), plain) << n;
    }
}

TEST_F(KelcCrypto, EncryptFileInPlaceReadsEverythingFirst)
{
    // Source and destination are the same path. The result matches the ciphertext of the whole
    // original, which only holds if all of the input is read before the output is written.
    kelcCrypto crypto(Load(ZQCF_PATH));
    const Bytes plain = Text(std::string(100, 'x') + "tail");
    ASSERT_TRUE(yxtest::WriteBytes(Path("a"), plain));
    ASSERT_TRUE(crypto.EncryptFile(Path("a"), Path("a")));
    EXPECT_EQ(yxtest::ReadBytes(Path("a")), ProductCiphertext(plain));
}

TEST_F(KelcCrypto, DefaultConstructionUsesTheExistingInstance)
{
    ASSERT_NE(Load(ZQCF_PATH), nullptr);
    // The default constructor picks up the instance that Load just created.
    kelcCrypto crypto;
    ASSERT_TRUE(crypto.EncryptStringToFile("<policy/>", Path("info")));
    yxString text;
    ASSERT_TRUE(crypto.DecryptFileToString(Path("info"), text));
    EXPECT_EQ(text, "<policy/>");
    EXPECT_EQ(yxtest::ReadBytes(Path("info")), ProductCiphertext(Text("<policy/>")));
}

TEST_F(KelcCrypto, DecryptFileToStringStopsAtTheFirstZeroByte)
{
    kelcCrypto crypto(Load(ZQCF_PATH));
    // An embedded zero byte ends the string result, so "after" must not appear in text.
    Bytes plain = Text("before");
    plain.push_back(0);
    const Bytes after = Text("after");
    plain.insert(plain.end(), after.begin(), after.end());
    ASSERT_TRUE(yxtest::WriteBytes(Path("cipher"), ProductCiphertext(plain)));
    yxString text = "untouched";
    ASSERT_TRUE(crypto.DecryptFileToString(Path("cipher"), text));
    EXPECT_EQ(text, "before");

    // A ciphertext that is not whole blocks does not decrypt, and the text is left alone.
    ASSERT_TRUE(yxtest::WriteBytes(Path("short"), Bytes(17, 1)));
    text = "untouched";
    EXPECT_FALSE(crypto.DecryptFileToString(Path("short"), text));
    EXPECT_EQ(text, "untouched");
}

TEST_F(KelcCrypto, DecryptFileToDataHandsOverItsBuffer)
{
    kelcCrypto crypto(Load(ZQCF_PATH));
    const Bytes plain = Text("installation information");
    ASSERT_TRUE(yxtest::WriteBytes(Path("cipher"), ProductCiphertext(plain)));
    uint8_t* out = nullptr;
    uint32_t outLen = 0;
    ASSERT_TRUE(crypto.DecryptFileToData(Path("cipher"), &out, outLen));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(out, out + outLen), plain);
    // The decrypted buffer belongs to the caller and is released with delete[].
    delete[] out;

    // The buffer is the caller's also when the module refuses the data.
    ASSERT_TRUE(yxtest::WriteBytes(Path("short"), Bytes(17, 1)));
    out = nullptr;
    EXPECT_FALSE(crypto.DecryptFileToData(Path("short"), &out, outLen));
    // Even when decryption fails, a buffer was allocated and handed over, so the caller must still
    // free it.
    EXPECT_NE(out, nullptr);
    delete[] out;

    // Nothing is touched when the file cannot be read.
    uint8_t sentinel = 0;
    // A sentinel pointer and length show that an unreadable file leaves both outputs exactly as
    // they were.
    out = &sentinel;
    outLen = 77;
    EXPECT_FALSE(crypto.DecryptFileToData(Path("absent"), &out, outLen));
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(outLen, 77u);
}

TEST_F(KelcCrypto, MemoryOperations)
{
    kelcCrypto crypto(Load(ZQCF_PATH));
    const std::string text = "sixteen bytes!!!";
    // For a 16-byte text this is 32; cipherLen goes in as the capacity and comes back as the count
    // written.
    uint32_t cipherLen = crypto.GetEncryptCalcDataLen(static_cast<uint32_t>(text.size()));
    Bytes cipher(cipherLen);
    ASSERT_TRUE(crypto.EncryptString(text, cipher.data(), cipherLen));
    EXPECT_EQ(cipherLen, 32u);
    EXPECT_EQ(cipher, ProductCiphertext(Text(text)));

    // Filling with 0xEE means only plainLen can show where the unpadded text ends.
    Bytes plain(cipherLen, 0xEE);
    uint32_t plainLen = cipherLen;
    ASSERT_TRUE(crypto.DecryptData(cipher.data(), cipherLen, plain.data(), plainLen));
    EXPECT_EQ(plainLen, text.size());
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + plainLen), Text(text));

    // 15 is below the 32 bytes needed, so encryption must refuse instead of writing past the end.
    uint32_t tooSmall = 15;
    EXPECT_FALSE(crypto.EncryptString(text, cipher.data(), tooSmall));
    plainLen = cipherLen;
    EXPECT_FALSE(crypto.DecryptData(cipher.data(), 0, plain.data(), plainLen));
    EXPECT_FALSE(crypto.DecryptData(nullptr, cipherLen, plain.data(), plainLen));
    EXPECT_FALSE(crypto.EncryptString("", cipher.data(), cipherLen));
    EXPECT_FALSE(crypto.EncryptString(text, nullptr, cipherLen));
}

TEST_F(KelcCrypto, EmptyInputsAndPathsFailWithoutWriting)
{
    kelcCrypto crypto(Load(ZQCF_PATH));
    ASSERT_TRUE(yxtest::WriteBytes(Path("empty"), {}));
    ASSERT_TRUE(yxtest::WriteBytes(Path("data"), Text("data")));
    yxString text;
    // The empty file, empty paths and missing source all fail before any destination is created;
    // the loop checks that none of out1 to out5 exists.
    EXPECT_FALSE(crypto.EncryptFile(Path("empty"), Path("out1")));
    EXPECT_FALSE(crypto.DecryptFile(Path("empty"), Path("out2")));
    EXPECT_FALSE(crypto.DecryptFileToString(Path("empty"), text));
    EXPECT_FALSE(crypto.EncryptStringToFile("", Path("out3")));
    EXPECT_FALSE(crypto.EncryptFile("", Path("out4")));
    EXPECT_FALSE(crypto.EncryptStringToFile("x", ""));
    EXPECT_FALSE(crypto.EncryptFile(Path("absent"), Path("out5")));
    for (const char* name : {"out1", "out2", "out3", "out4", "out5"}) {
        EXPECT_FALSE(yxtest::Exists(Path(name))) << name;
    }
}

TEST_F(KelcCrypto, UnwritableDestinationIsAFailure)
{
    kelcCrypto crypto(Load(ZQCF_PATH));
    ASSERT_TRUE(yxtest::WriteBytes(Path("plain"), Text("plain")));
    ASSERT_TRUE(yxtest::WriteBytes(Path("cipher"), ProductCiphertext(Text("plain"))));
    // A path whose parent folders do not exist; writing must fail, not create them.
    const std::string nowhere = Path("no/such/folder/file");
    EXPECT_FALSE(crypto.EncryptFile(Path("plain"), nowhere));
    EXPECT_FALSE(crypto.DecryptFile(Path("cipher"), nowhere));
    EXPECT_FALSE(crypto.EncryptStringToFile("plain", nowhere));
}

// Every cipher operation of an object whose manager is missing, or whose module did not load.
void ExpectEveryOperationFails(kelcCrypto& crypto, const yxtest::TempDir& dir)
{
    // The inputs are valid product data, so any failure comes from the missing or broken module
    // and not from the data. An ASSERT here only leaves this helper.
    ASSERT_TRUE(yxtest::WriteBytes(dir.PathOf("plain"), Text("plain")));
    ASSERT_TRUE(yxtest::WriteBytes(dir.PathOf("cipher"), ProductCiphertext(Text("plain"))));
    yxString text = "untouched";
    uint8_t* data = nullptr;
    uint32_t dataLen = 0;
    uint8_t buffer[32] = {};
    uint32_t length = sizeof buffer;
    EXPECT_FALSE(crypto.EncryptFile(dir.PathOf("plain"), dir.PathOf("out")));
    EXPECT_FALSE(crypto.DecryptFile(dir.PathOf("cipher"), dir.PathOf("out")));
    EXPECT_FALSE(crypto.DecryptFileToString(dir.PathOf("cipher"), text));
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(crypto.DecryptFileToData(dir.PathOf("cipher"), &data, dataLen));
    // Freeing is done unconditionally because delete[] on a null pointer is allowed.
    delete[] data;
    // One buffer serves as both input and output; 16 bytes is a whole block, so the length alone
    // is not the cause of failure.
    EXPECT_FALSE(crypto.DecryptData(buffer, 16, buffer, length));
    EXPECT_FALSE(crypto.EncryptStringToFile("plain", dir.PathOf("out")));
    EXPECT_FALSE(crypto.EncryptString("plain", buffer, length));
    EXPECT_FALSE(yxtest::Exists(dir.PathOf("out")));
}

TEST_F(KelcCrypto, MissingManagerFailsEverything)
{
    // There are two ways to have no manager: passing null explicitly, and default construction
    // when SetUp proved no instance exists.
    kelcCrypto explicitNone(nullptr);
    ExpectEveryOperationFails(explicitNone, m_dir);
    kelcCrypto noInstance;
    ExpectEveryOperationFails(noInstance, m_dir);
    uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(kelcCrypto::AriaEncryptWBLT("00", data, 4), "");
}

TEST_F(KelcCrypto, ModuleThatDidNotLoadOrInitialiseFailsEverything)
{
    // One module's initialisation fails and the other cannot be loaded, yet the manager object
    // still exists for both. FreeInstance between rounds lets the next Load create a fresh
    // instance.
    for (const char* built : {ZQCF_INITFAIL_PATH, ZQCF_NOTLOADABLE_PATH}) {
        SCOPED_TRACE(built);
        yxcZqCryptoManager* manager = Load(built);
        ASSERT_NE(manager, nullptr);
        kelcCrypto crypto(manager);
        ExpectEveryOperationFails(crypto, m_dir);
        uint8_t data[4] = {1, 2, 3, 4};
        EXPECT_EQ(kelcCrypto::AriaEncryptWBLT("00", data, 4), "");
        EXPECT_TRUE(yxcZqCryptoManager::FreeInstance());
    }
}

TEST_F(KelcCrypto, SecondKeyWithHexInitialisationVector)
{
    yxcZqCryptoManager* manager = Load(ZQCF_PATH);
    ASSERT_NE(manager, nullptr);
    const Bytes plain = Text("second key, hex result");
    const struct {
        const char* hexIv;
        Bytes iv;
    } cases[] = {
        {"0102a0ff", {0x01, 0x02, 0xa0, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"000102030405060708090a0b0c0d0e0f", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"000102030405060708090a0b0c0d0e0f10", Bytes(16, 0)}, // 17 bytes: refused
        {"abc", Bytes(16, 0)},                                // odd: refused
        {"", Bytes(16, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hexIv);
        const Bytes expected =
            OpenSslEncrypt(EVP_aria_256_cbc(), kel::cmn::yxWBLT_ARIA_MASTERKEY, c.iv.data(), plain);
        Bytes data = plain;
        // The static form returns the ciphertext as lowercase hex of the same OpenSSL result.
        EXPECT_EQ(kelcCrypto::AriaEncryptWBLT(c.hexIv, data.data(), static_cast<uint32_t>(data.size())),
                  ToLowerHex(expected));

        kelcCrypto crypto(manager);
        // This switches this object's key and IV until CreateAriaKey restores the default, as the
        // second half checks.
        crypto.CreateAriaKeyWBLT(c.hexIv);
        Bytes out(64);
        uint32_t outLen = static_cast<uint32_t>(out.size());
        ASSERT_TRUE(crypto.EncryptString(std::string(plain.begin(), plain.end()), out.data(), outLen));
        out.resize(outLen);
        EXPECT_EQ(out, expected);

        // Back to the product key.
        crypto.CreateAriaKey();
        outLen = 64;
        out.assign(64, 0);
        ASSERT_TRUE(crypto.EncryptString(std::string(plain.begin(), plain.end()), out.data(), outLen));
        out.resize(outLen);
        EXPECT_EQ(out, ProductCiphertext(plain));
    }
}

TEST(KelcCryptoAes, DecryptsHexTextAndReportsFailures)
{
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = Text("hex text");
    // The plaintext is zero-filled to a whole block and encrypted with AES-128-ECB without
    // padding; the decrypted text must come back without those zeros.
    plain.resize(16, 0); // the engine's zero fill
    const std::string hexData =
        ToLowerHex(OpenSslEncrypt(EVP_aes_128_ecb(), key.data(), nullptr, plain, false));
    // 16 bytes of ciphertext are 32 hex digits.
    ASSERT_EQ(hexData.size(), 32u);

    yxString out;
    EXPECT_EQ(kelcCrypto::AesDecryptString("000102030405060708090a0b0c0d0e0f", hexData, out), 0u);
    EXPECT_EQ(out, "hex text");

    const struct {
        const char* name;
        std::string hexKey;
        std::string hexData;
        uint32_t result;
    } failures[] = {
        {"20-byte key", std::string(40, 'a'), hexData, 12},
        {"odd key text", std::string(33, 'a'), hexData, 12},
        {"empty key", "", hexData, 12},
        {"15 bytes of data", "000102030405060708090a0b0c0d0e0f", std::string(30, '1'), 13},
        {"odd data text", "000102030405060708090a0b0c0d0e0f", hexData + "1", 13},
        {"no data", "000102030405060708090a0b0c0d0e0f", "", 13},
    };
    for (const auto& f : failures) {
        out = "untouched";
        EXPECT_EQ(kelcCrypto::AesDecryptString(f.hexKey, f.hexData, out), f.result) << f.name;
        // Key errors return 12 and leave out untouched, while data errors return 13 and clear out.
        // Both the code and the effect on out are checked.
        EXPECT_EQ(out, f.result == 12 ? "untouched" : "") << f.name;
    }
}

TEST(KelcCryptoKey, DestructionWipesTheKeyBuffer)
{
    // Constructing into raw storage lets the bytes be inspected after the destructor has run.
    alignas(kelcCrypto) unsigned char storage[sizeof(kelcCrypto)];
    auto* crypto = new (storage) kelcCrypto(nullptr);
    // The key buffer is the object's first field: length, then the master key.
    uint32_t keyLen = 0;
    // The first four bytes hold the key length, 32, followed by the 32 bytes of ariaMK.
    std::memcpy(&keyLen, storage, sizeof keyLen);
    ASSERT_EQ(keyLen, 32u);
    ASSERT_EQ(std::memcmp(storage + 4, kel::cmn::ariaMK, 32), 0);
    crypto->~kelcCrypto();
    // After destruction, every byte of the key buffer's footprint must be zero.
    EXPECT_EQ(Bytes(storage, storage + sizeof(_tag_sk_key_buffer)), Bytes(sizeof(_tag_sk_key_buffer), 0));
}

} // namespace
