// Our engines and OpenSSL's on the same 16 KiB blocks, one benchmark pair per operation.
// Each "Ours" figure has its "OpenSSL" partner with the same name suffix; run.sh prints ratios.
#include "general/yxCpuFeatures.h"
#include "yxCrypto/yxcCrypto.h"
#include "yxCrypto/yxcHash.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using yx::cmn::yxcCrypto;
using yx::cmn::yxcHash;

namespace {

// Every benchmark processes this many bytes, 16384, per iteration.
constexpr size_t kBlock = 16 * 1024;

// Byte i is (i * 131 + 7) mod 256, so the values are 7, 138, 13 and so on. The input is
// deterministic, so every run and every engine sees identical data.
std::vector<unsigned char> Pattern(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = static_cast<unsigned char>(i * 131 + 7);
    }
    return v;
}

// kData and kKey are built during static initialisation, before main, and all benchmarks share
// them. The key is the first 32 bytes of the same pattern, enough for 256-bit keys.
const std::vector<unsigned char> kData = Pattern(kBlock + 64);
const std::vector<unsigned char> kKey = Pattern(32);

// Reports iterations times 16384 bytes, so the library prints throughput. It is called after the
// timed loop, once the iteration count is final.
void Bytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}

// ---- digests ----

enum class Digest { Sha1, Sha256, Md5 };

// instructions switches the CPU-specific code paths on or off for the whole run. They are set back
// to true afterwards, whatever they were before, so later benchmarks use them. Each iteration runs
// a full init, update, finish and read-out, so finalisation is timed too.
void OursDigest(benchmark::State& state, Digest d, bool instructions)
{
    yx::cmn::_yxfEnableCpuInstructions(instructions);
    yxcHash h;
    // 32 bytes holds the largest of the three digests, SHA-256.
    unsigned char out[32];
    for (auto _ : state) {
        switch (d) {
        case Digest::Sha1:
            h.SHA1Init();
            h.SHA1Update(kData.data(), kBlock);
            h.SHA1Finish();
            h.GetSHA1(out);
            break;
        case Digest::Sha256:
            h.SHA2Init();
            h.SHA2Update(kData.data(), kBlock);
            h.SHA2Finish();
            h.GetSHA2(out);
            break;
        case Digest::Md5:
            h.MD5Init(0);
            h.MD5Update(kData.data(), kBlock);
            h.MD5Finish();
            h.GetMD5(out);
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    yx::cmn::_yxfEnableCpuInstructions(true);
    Bytes(state);
}

// One context is reused and re-initialised every iteration. This matches the per-iteration init of
// the OursDigest loop without timing an allocation.
void OsslDigest(benchmark::State& state, const EVP_MD* md)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, kData.data(), kBlock);
        EVP_DigestFinal_ex(ctx, out, &n);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    Bytes(state);
}

// ---- ciphers ----

void OsslCipher(benchmark::State& state, const EVP_CIPHER* cipher, bool encrypt)
{
    // The key and IV are set once, outside the timed loop, so key setup is not measured. Each
    // iteration only calls update and continues from the previous state: CBC chaining and the RC4
    // keystream carry over. The final call is never made.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    static const unsigned char iv[16] = {};
    EVP_CipherInit_ex(ctx, cipher, nullptr, kKey.data(), iv, encrypt ? 1 : 0);
    // With padding off, each update on the 16384-byte input yields exactly 16384 bytes for these
    // ciphers. The extra 32 bytes of out are spare room.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<unsigned char> out(kBlock + 32);
    int n = 0;
    for (auto _ : state) {
        EVP_CipherUpdate(ctx, out.data(), &n, kData.data(), static_cast<int>(kBlock));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    Bytes(state);
}

// The key is set once, so only the per-call work is timed. Encryption is measured on the full
// 16384-byte input with 16 bytes of extra output room.
void OursAria(benchmark::State& state, uint32_t bits, bool encrypt)
{
    yxcCrypto c;
    c.AriaSetupKey(kKey.data(), bits);
    std::vector<unsigned char> out(kBlock + 16);
    // Decryption input: a valid ciphertext of exactly one block size.
    std::vector<unsigned char> cipher(kBlock);
    // Only 16368 bytes of plaintext are encrypted here, so that the ciphertext fills exactly
    // kBlock.
    c.AriaEncryptData(kData.data(), kBlock - 16, cipher.data(), kBlock);
    for (auto _ : state) {
        if (encrypt) {
            c.AriaEncryptData(kData.data(), kBlock, out.data(), kBlock + 16);
        } else {
            uint32_t length = kBlock;
            c.AriaDecryptData(cipher.data(), kBlock, out.data(), length);
        }
        benchmark::DoNotOptimize(out.data());
    }
    Bytes(state);
}

// Like OursDigest, this toggles the CPU instruction paths for the run and then restores them to
// true. In ECB mode any 16-byte-aligned input decrypts, so plain kData serves as ciphertext.
void OursAes(benchmark::State& state, uint32_t bits, bool encrypt, bool instructions)
{
    yx::cmn::_yxfEnableCpuInstructions(instructions);
    yxcCrypto c;
    c.AesSetupKey(kKey.data(), bits);
    std::vector<unsigned char> out(kBlock);
    for (auto _ : state) {
        if (encrypt) {
            c.AesEncryptData(kData.data(), kBlock, out.data(), kBlock);
        } else {
            uint32_t length = kBlock;
            c.AesDecryptData(kData.data(), kBlock, out.data(), length);
        }
        benchmark::DoNotOptimize(out.data());
    }
    yx::cmn::_yxfEnableCpuInstructions(true);
    Bytes(state);
}

// The SEED calls take no output capacity, so out is exactly one 16384-byte block.
void OursSeed(benchmark::State& state, bool encrypt)
{
    yxcCrypto c;
    c.SeedSetupKey(kKey.data());
    std::vector<unsigned char> out(kBlock);
    for (auto _ : state) {
        if (encrypt) {
            c.SeedEncryptData(kData.data(), kBlock, out.data());
        } else {
            c.SeedDecryptData(kData.data(), kBlock, out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    Bytes(state);
}

// Includes the key scheduling that every call repeats.
void OursRc4(benchmark::State& state)
{
    yxcCrypto c;
    // Both this and the EVP_rc4 partner use a 16-byte key.
    c.Rc4SetupKey(kKey.data(), 16);
    std::vector<unsigned char> out(kBlock);
    for (auto _ : state) {
        c.Rc4EncryptData(kData.data(), kBlock, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Bytes(state);
}

// Benchmarks run in registration order, so each OpenSSL entry runs right after its own engine's
// entry. The trailing bool and bit arguments are forwarded to the bound function's parameters.
void Register()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("Ours/SHA256", OursDigest, Digest::Sha256, true);
    RegisterBenchmark("OpenSSL/SHA256", OsslDigest, EVP_sha256());
    RegisterBenchmark("Ours/SHA1", OursDigest, Digest::Sha1, true);
    RegisterBenchmark("OpenSSL/SHA1", OsslDigest, EVP_sha1());
    RegisterBenchmark("Ours/MD5", OursDigest, Digest::Md5, true);
    RegisterBenchmark("OpenSSL/MD5", OsslDigest, EVP_md5());
    RegisterBenchmark("Ours/AES256ECB_enc", OursAes, 256u, true, true);
    RegisterBenchmark("OpenSSL/AES256ECB_enc", OsslCipher, EVP_aes_256_ecb(), true);
    RegisterBenchmark("Ours/AES256ECB_dec", OursAes, 256u, false, true);
    RegisterBenchmark("OpenSSL/AES256ECB_dec", OsslCipher, EVP_aes_256_ecb(), false);
    RegisterBenchmark("Ours/AES128ECB_enc", OursAes, 128u, true, true);
    RegisterBenchmark("OpenSSL/AES128ECB_enc", OsslCipher, EVP_aes_128_ecb(), true);
    RegisterBenchmark("Ours/ARIA128CBC_enc", OursAria, 128u, true);
    RegisterBenchmark("OpenSSL/ARIA128CBC_enc", OsslCipher, EVP_aria_128_cbc(), true);
    RegisterBenchmark("Ours/ARIA128CBC_dec", OursAria, 128u, false);
    RegisterBenchmark("OpenSSL/ARIA128CBC_dec", OsslCipher, EVP_aria_128_cbc(), false);
    RegisterBenchmark("Ours/ARIA256CBC_enc", OursAria, 256u, true);
    RegisterBenchmark("OpenSSL/ARIA256CBC_enc", OsslCipher, EVP_aria_256_cbc(), true);
    RegisterBenchmark("Ours/ARIA256CBC_dec", OursAria, 256u, false);
    RegisterBenchmark("OpenSSL/ARIA256CBC_dec", OsslCipher, EVP_aria_256_cbc(), false);
    RegisterBenchmark("Ours/SEEDECB_enc", OursSeed, true);
    RegisterBenchmark("OpenSSL/SEEDECB_enc", OsslCipher, EVP_seed_ecb(), true);
    RegisterBenchmark("Ours/SEEDECB_dec", OursSeed, false);
    RegisterBenchmark("OpenSSL/SEEDECB_dec", OsslCipher, EVP_seed_ecb(), false);
    RegisterBenchmark("Ours/RC4", OursRc4);
    RegisterBenchmark("OpenSSL/RC4", OsslCipher, EVP_rc4(), true);
    // The portable paths, for reference (no OpenSSL partner).
    RegisterBenchmark("Portable/SHA256", OursDigest, Digest::Sha256, false);
    RegisterBenchmark("Portable/SHA1", OursDigest, Digest::Sha1, false);
    RegisterBenchmark("Portable/AES256ECB_enc", OursAes, 256u, true, false);
    RegisterBenchmark("Portable/AES256ECB_dec", OursAes, 256u, false, false);
}

} // namespace

int main(int argc, char** argv)
{
    // Loading the legacy provider explicitly stops OpenSSL from loading the default provider
    // implicitly. The default provider must therefore be loaded as well, or SHA-256 and AES would
    // become unavailable.
    if (OSSL_PROVIDER_load(nullptr, "legacy") == nullptr ||
        OSSL_PROVIDER_load(nullptr, "default") == nullptr) {
        std::fprintf(stderr, "crypto_bench: OpenSSL legacy provider missing (SEED, RC4)\n");
        return 1;
    }
    Register();
    // Registration has to come before this call. Initialize consumes the library's command-line
    // flags, such as benchmark filters, before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
