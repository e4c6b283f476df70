// ARIA-CBC and AES-ECB decryption of arbitrary bytes with arbitrary keys: no access outside the
// buffers, padding results within bounds, AES instruction and table cores in agreement, and
// AES decryption undone by encryption.
#include "general/yxCpuFeatures.h"
#include "yxCrypto/yxcCrypto.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const uint32_t kKeyBits[3] = {128, 192, 256};

void FuzzAria(const uint8_t* key, uint32_t bits, const uint8_t* data, uint32_t size, uint32_t lengthIn)
{
    yx::cmn::yxcCrypto crypto;
    if (!crypto.AriaSetupKey(key, bits)) {
        __builtin_trap();
    }
    std::vector<unsigned char> dst(size == 0 ? 1 : size);
    uint32_t length = lengthIn;
    const bool ok = crypto.AriaDecryptData(data, size, dst.data(), length);
    const bool acceptable = size != 0 && size % 16 == 0 && lengthIn == size;
    if (ok && !acceptable) {
        __builtin_trap();
    }
    if (!ok) {
        if (length != lengthIn) {
            __builtin_trap();
        }
        return;
    }
    const uint32_t pad = size - length;
    if (pad < 1 || pad > 16) {
        __builtin_trap();
    }
    // The plaintext encrypts again into exactly the input's length.
    if (crypto.AriaCalcDataLength(length) != size) {
        __builtin_trap();
    }
    std::vector<unsigned char> again(size);
    if (length != 0 && !crypto.AriaEncryptData(dst.data(), length, again.data(), size)) {
        __builtin_trap();
    }
}

void FuzzAes(const uint8_t* key, uint32_t bits, const uint8_t* data, uint32_t size, uint32_t lengthIn)
{
    yx::cmn::yxcCrypto crypto;
    if (!crypto.AesSetupKey(key, bits)) {
        __builtin_trap();
    }
    std::vector<unsigned char> fast(size == 0 ? 1 : size);
    std::vector<unsigned char> portable(fast.size());
    uint32_t length = lengthIn;
    const bool ok = crypto.AesDecryptData(data, size, fast.data(), length);
    yx::cmn::_yxfEnableCpuInstructions(false);
    uint32_t length2 = lengthIn;
    const bool ok2 = crypto.AesDecryptData(data, size, portable.data(), length2);
    yx::cmn::_yxfEnableCpuInstructions(true);
    if (ok != ok2 || length != lengthIn || length2 != lengthIn || fast != portable) {
        __builtin_trap();
    }
    if (!ok) {
        return;
    }
    std::vector<unsigned char> back(size);
    if (!crypto.AesEncryptData(fast.data(), size, back.data(), size) ||
        std::memcmp(back.data(), data, size) != 0) {
        __builtin_trap();
    }
}

} // namespace

// Layout: selector byte (cipher, key size, whether the length argument matches), 32 key bytes,
// then the ciphertext.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 33 || size > (1u << 20)) {
        return 0;
    }
    const uint8_t selector = data[0];
    const uint8_t* key = data + 1;
    const uint8_t* text = data + 33;
    const uint32_t textSize = static_cast<uint32_t>(size - 33);
    const uint32_t bits = kKeyBits[(selector >> 1) % 3];
    const uint32_t lengthIn = (selector & 0x80) != 0 ? textSize + 16 : textSize;
    if ((selector & 1) == 0) {
        FuzzAria(key, bits, text, textSize, lengthIn);
    } else {
        FuzzAes(key, bits, text, textSize, lengthIn);
    }
    return 0;
}
