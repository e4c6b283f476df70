// RC4 with the keystream restarted from the stored key on every call.
#include "general/yxcCryptoImpl.h"

#include "general/yxWipe.h"

#include <cstring>
#include <vector>

namespace yx {
namespace cmn {

namespace {

// Keystream generation XORed into dst; forward order, so dst may trail or equal src.
void Rc4Stream(const unsigned char* key, uint32_t keyLength, const unsigned char* src, uint32_t length,
               unsigned char* dst)
{
    // Word-sized state cells avoid partial-register stalls on the byte swaps.
    uint32_t s[256];
    for (uint32_t i = 0; i < 256; ++i) {
        s[i] = i;
    }
    uint32_t j = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t a = s[i];
        j = (j + a + key[i % keyLength]) & 0xffu;
        s[i] = s[j];
        s[j] = a;
    }
    uint32_t i = 0;
    j = 0;
    for (uint32_t n = 0; n < length; ++n) {
        i = (i + 1) & 0xffu;
        const uint32_t a = s[i];
        j = (j + a) & 0xffu;
        const uint32_t b = s[j];
        s[i] = b;
        s[j] = a;
        dst[n] = static_cast<unsigned char>(src[n] ^ s[(a + b) & 0xffu]);
    }
    _yxfWipe(s, sizeof s);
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
    _yxfWipe(temp.data(), temp.size());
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
