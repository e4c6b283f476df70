// Base64 (RFC 4648 alphabet, '=' padding, no line breaks); decoding skips foreign bytes.
#include "general/yxcCryptoImpl.h"

namespace yx {
namespace cmn {

namespace {

// The 64 symbols in value order: index 0 is 'A' and index 63 is '/'.
constexpr char BASE64_ENC_TABLE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct yxsBase64Decode {
    int32_t v[256];
};

// Every byte outside the alphabet, '=' included, maps to -1, so the decoder skips padding and line
// breaks alike.
constexpr yxsBase64Decode MakeDecodeTable()
{
    yxsBase64Decode t{};
    for (int i = 0; i < 256; ++i) {
        t.v[i] = -1;
    }
    for (int i = 0; i < 64; ++i) {
        t.v[static_cast<unsigned char>(BASE64_ENC_TABLE[i])] = i;
    }
    return t;
}

constexpr yxsBase64Decode BASE64_DEC_TABLE = MakeDecodeTable();

// Largest input whose encoded length plus NUL still fits in 32 bits.
constexpr uint32_t kMaxInput = (0xffffffffu - 1u) / 4u * 3u;

} // namespace

uint32_t yxcCryptoImpl::Base64CalcDataLength(uint32_t length) const
{
    // One group of four symbols per started three bytes, plus the NUL: a length of 4 gives 2
    // groups and 9.
    return 4u * (length / 3u + (length % 3u != 0 ? 1u : 0u)) + 1u;
}

uint32_t yxcCryptoImpl::Base64EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    if (src == nullptr || dst == nullptr || length == 0 || length > kMaxInput) {
        return 0;
    }
    unsigned char* out = dst;
    uint32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (uint32_t(src[i]) << 16) | (uint32_t(src[i + 1]) << 8) | src[i + 2];
        *out++ = static_cast<unsigned char>(BASE64_ENC_TABLE[group >> 18]);
        *out++ = static_cast<unsigned char>(BASE64_ENC_TABLE[(group >> 12) & 63]);
        *out++ = static_cast<unsigned char>(BASE64_ENC_TABLE[(group >> 6) & 63]);
        *out++ = static_cast<unsigned char>(BASE64_ENC_TABLE[group & 63]);
    }
    const uint32_t rest = length - i;
    if (rest != 0) {
        // With one byte left, two symbols and "==" are written; with two bytes left, three symbols
        // and '='.
        const uint32_t group = (uint32_t(src[i]) << 16) | (rest == 2 ? uint32_t(src[i + 1]) << 8 : 0u);
        *out++ = static_cast<unsigned char>(BASE64_ENC_TABLE[group >> 18]);
        *out++ = static_cast<unsigned char>(BASE64_ENC_TABLE[(group >> 12) & 63]);
        *out++ = rest == 2 ? static_cast<unsigned char>(BASE64_ENC_TABLE[(group >> 6) & 63]) : '=';
        *out++ = '=';
    }
    *out = '\0';
    // The returned count includes the NUL, so 3 input bytes give 5 even though 4 symbols are
    // written.
    return Base64CalcDataLength(length);
}

bool yxcCryptoImpl::Base64DecryptData(const char* text, uint32_t bound, unsigned char* dst, uint32_t& outLen)
{
    if (text == nullptr || dst == nullptr || bound == 0) {
        return false;
    }
    uint32_t stored = 0;
    uint32_t position = 0; // place of the next value in its group of four
    uint32_t previous = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const int32_t value = BASE64_DEC_TABLE.v[static_cast<unsigned char>(*p)];
        if (value < 0) {
            continue;
        }
        const uint32_t v = static_cast<uint32_t>(value);
        unsigned char byte = 0;
        // The first value of a group only waits; each later value completes a byte from the low
        // bits of the previous value and the high bits of this one.
        switch (position) {
        case 1:
            // The cast drops bits shifted above eight. For "QQ==", both values are 16, so (16 <<
            // 2) | (16 >> 4) = 65 is the single byte stored.
            byte = static_cast<unsigned char>((previous << 2) | (v >> 4));
            break;
        case 2:
            byte = static_cast<unsigned char>((previous << 4) | (v >> 2));
            break;
        case 3:
            byte = static_cast<unsigned char>((previous << 6) | v);
            break;
        default:
            break;
        }
        // Bytes beyond bound are dropped while scanning goes on, and the call still returns true
        // with outLen capped at bound.
        if (position != 0 && stored < bound) {
            dst[stored++] = byte;
        }
        previous = v;
        position = (position + 1) % 4;
    }
    outLen = stored;
    return true;
}

} // namespace cmn
} // namespace yx
