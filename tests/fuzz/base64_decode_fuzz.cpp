// Base64DecryptData on arbitrary text and bounds: never writes past the bound, and what it
// decodes encodes and decodes back to itself.
#include "yxCrypto/yxcCrypto.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte picks a bound: 0 means the text length, as callers pass.
    const uint32_t pick = data[0];
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    const uint32_t textLength = static_cast<uint32_t>(std::strlen(text.data()));
    const uint32_t bound = pick == 0 ? textLength : pick;

    yx::cmn::yxcCrypto crypto;
    std::vector<unsigned char> out(bound == 0 ? 1 : bound); // exactly the bound: ASan sees overruns
    uint32_t outLen = 0xdeadbeef;
    const bool ok = crypto.Base64DecryptData(text.data(), bound, out.data(), outLen);
    if (bound == 0) {
        if (ok || outLen != 0xdeadbeef) {
            __builtin_trap();
        }
        return 0;
    }
    if (!ok || outLen > bound) {
        __builtin_trap();
    }
    if (outLen == 0) {
        return 0;
    }
    std::vector<unsigned char> encoded(crypto.Base64CalcDataLength(outLen));
    if (crypto.Base64EncryptData(out.data(), outLen, encoded.data()) != encoded.size()) {
        __builtin_trap();
    }
    std::vector<unsigned char> again(outLen);
    uint32_t againLen = 0;
    if (!crypto.Base64DecryptData(reinterpret_cast<const char*>(encoded.data()), outLen, again.data(),
                                  againLen) ||
        againLen != outLen || std::memcmp(again.data(), out.data(), outLen) != 0) {
        __builtin_trap();
    }
    return 0;
}
