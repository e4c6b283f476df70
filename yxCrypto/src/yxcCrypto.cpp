/*
 * Offers ARIA, AES, SEED, RC4 and Base64 operations as a thin front for yxcCryptoImpl. Every
 * method forwards its arguments and returns the impl's result unchanged. The impl is created once
 * in the constructor and freed in the destructor, and all calls reach that one instance. Whatever
 * state a SetupKey call leaves in the impl is therefore seen by later calls on the same object. No
 * method checks m_pImpl, which stays set from construction until destruction.
 */
#include "yxCrypto/yxcCrypto.h"

#include "general/yxcCryptoImpl.h"
#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

// The impl is allocated here and nowhere else, so its lifetime matches this object's.
yxcCrypto::yxcCrypto() : m_pImpl(new yxcCryptoImpl) {}

yxcCrypto::~yxcCrypto()
{
    // Releases the pointer created in the constructor.
    yxfSafeDelete(m_pImpl);
}

uint32_t yxcCrypto::CalcDataLength(uint32_t length) const
{
    return m_pImpl->CalcDataLength(length);
}

uint32_t yxcCrypto::AriaCalcDataLength(uint32_t length) const
{
    return m_pImpl->AriaCalcDataLength(length);
}

bool yxcCrypto::AriaSetupKey(const unsigned char* key, uint32_t bits)
{
    return m_pImpl->AriaSetupKey(key, bits);
}

bool yxcCrypto::AriaEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                                uint32_t dstCap)
{
    return m_pImpl->AriaEncryptData(src, srcLen, dst, dstCap);
}

// length is a non-const reference passed straight through, so any value the impl writes to it
// reaches the caller.
bool yxcCrypto::AriaDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                                uint32_t& length)
{
    return m_pImpl->AriaDecryptData(src, srcLen, dst, length);
}

uint32_t yxcCrypto::AesCalcDataLength(uint32_t length) const
{
    return m_pImpl->AesCalcDataLength(length);
}

bool yxcCrypto::AesSetupKey(const unsigned char* key, uint32_t bits)
{
    return m_pImpl->AesSetupKey(key, bits);
}

bool yxcCrypto::AesEncryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t dstCap)
{
    return m_pImpl->AesEncryptData(src, srcLen, dst, dstCap);
}

bool yxcCrypto::AesDecryptData(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                               uint32_t& length)
{
    return m_pImpl->AesDecryptData(src, srcLen, dst, length);
}

bool yxcCrypto::SeedSetupKey(const unsigned char* key)
{
    return m_pImpl->SeedSetupKey(key);
}

// The SEED and RC4 encrypt calls return a count instead of a bool, whatever the impl yields.
uint32_t yxcCrypto::SeedEncryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    return m_pImpl->SeedEncryptData(src, length, dst);
}

bool yxcCrypto::SeedDecryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    return m_pImpl->SeedDecryptData(src, length, dst);
}

bool yxcCrypto::Rc4SetupKey(const unsigned char* key, uint32_t length)
{
    return m_pImpl->Rc4SetupKey(key, length);
}

uint32_t yxcCrypto::Rc4EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    return m_pImpl->Rc4EncryptData(src, length, dst);
}

bool yxcCrypto::Rc4DecryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    return m_pImpl->Rc4DecryptData(src, length, dst);
}

uint32_t yxcCrypto::Base64CalcDataLength(uint32_t length) const
{
    return m_pImpl->Base64CalcDataLength(length);
}

uint32_t yxcCrypto::Base64EncryptData(const unsigned char* src, uint32_t length, unsigned char* dst)
{
    return m_pImpl->Base64EncryptData(src, length, dst);
}

// Unlike the other calls, the input is char text with a separate bound, and outLen is passed
// through by reference.
bool yxcCrypto::Base64DecryptData(const char* text, uint32_t bound, unsigned char* dst, uint32_t& outLen)
{
    return m_pImpl->Base64DecryptData(text, bound, dst, outLen);
}

} // namespace cmn
} // namespace yx
