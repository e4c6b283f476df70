// RC4 with the keystream restarted from the stored key on every call.
#include "general/yxcCryptoImpl.h"

#include "yxCrypto/yxfWipe.h"

#include <cstring>
#include <vector>

namespace yx {
namespace cmn {

namespace {

// One keystream byte, with i already advanced.
inline uint32_t Step(uint32_t s[256], uint32_t i, uint32_t& j)
{
    const uint32_t a = s[i];
    j = (j + a) & 0xffu;
    const uint32_t b = s[j];
    s[i] = b;
    s[j] = a;
    return s[(a + b) & 0xffu];
}

inline uint32_t NextByte(uint32_t s[256], uint32_t& i, uint32_t& j)
{
    i = (i + 1) & 0xffu;
    return Step(s, i, j);
}

// Keystream generation XORed into dst, eight bytes at a time where it can; forward order, so
// dst may trail or equal src.
void Rc4Stream(const unsigned char* key, uint32_t keyLength, const unsigned char* src, uint32_t length,
               unsigned char* dst)
{
    // Word-sized state cells avoid partial-register stalls on the byte swaps.
    uint32_t s[256];
    for (uint32_t n = 0; n < 256; ++n) {
        s[n] = n;
    }
    uint32_t j = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        const uint32_t a = s[n];
        j = (j + a + key[n % keyLength]) & 0xffu;
        s[n] = s[j];
        s[j] = a;
    }
    uint32_t i = 0;
    j = 0;
    uint32_t n = 0;
    for (; n + 8 <= length; n += 8) {
        // Written out so that every shift is a constant. Stream byte k goes to the byte of the
        // word that sits at memory offset k.
        constexpr bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
        // i is a multiple of 8 here, so only the eighth step can wrap.
        const uint64_t k0 = Step(s, i + 1, j);
        const uint64_t k1 = Step(s, i + 2, j);
        const uint64_t k2 = Step(s, i + 3, j);
        const uint64_t k3 = Step(s, i + 4, j);
        const uint64_t k4 = Step(s, i + 5, j);
        const uint64_t k5 = Step(s, i + 6, j);
        const uint64_t k6 = Step(s, i + 7, j);
        i = (i + 8) & 0xffu;
        const uint64_t k7 = Step(s, i, j);
        const uint64_t stream =
            little ? k0 | k1 << 8 | k2 << 16 | k3 << 24 | k4 << 32 | k5 << 40 | k6 << 48 | k7 << 56
                   : k7 | k6 << 8 | k5 << 16 | k4 << 24 | k3 << 32 | k2 << 40 | k1 << 48 | k0 << 56;
        uint64_t block;
        std::memcpy(&block, src + n, sizeof block);
        block ^= stream;
        std::memcpy(dst + n, &block, sizeof block);
    }
    for (; n < length; ++n) {
        dst[n] = static_cast<unsigned char>(src[n] ^ NextByte(s, i, j));
    }
    yxfWipe(s, sizeof s);
}

} // namespace

bool yxcCryptoImpl::Rc4SetupKey(const unsigned char* key, uint32_t length)
{
    if (key == nullptr || length == 0 || length > sizeof m_rc4Key) {
        return false;
    }
    std::memcpy(m_rc4Key, key, length);
    m_rc4KeyLength = length;
    m_rc4KeySet = true;
    return true;
}

bool yxcCryptoImpl::Rc4Crypt(const unsigned char* src, uint32_t length, unsigned char* dst) const
{
    if (src == nullptr || dst == nullptr || !m_rc4KeySet) {
        return false;
    }
    // Streaming straight into dst reads every source byte before it could be overwritten unless
    // dst starts inside the source after its first byte; only then go through a copy.
    const bool overlapsAhead = dst > src && dst < src + length;
    if (!overlapsAhead) {
        Rc4Stream(m_rc4Key, m_rc4KeyLength, src, length, dst);
        return true;
    }
    std::vector<unsigned char> temp(src, src + length);
    Rc4Stream(m_rc4Key, m_rc4KeyLength, temp.data(), length, temp.data());
    std::memcpy(dst, temp.data(), length);
    yxfWipe(temp.data(), temp.size());
    return true;
}

uint32_t yxcCryptoImpl::Rc4EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    return Rc4Crypt(src, length, dst) ? length : 0;
}

bool yxcCryptoImpl::Rc4DecryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    return Rc4Crypt(src, length, dst);
}

} // namespace cmn
} // namespace yx
