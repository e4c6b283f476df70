/*
 * Creates and destroys the cipher state and sets the ciphertext length rules of the block ciphers.
 * The destructor zeroes every key schedule and the stored RC4 key. The length functions round up
 * to whole 16-byte blocks.
 */
#include "general/yxcCryptoImpl.h"

#include "yxCrypto/yxfWipe.h"

namespace yx {
namespace cmn {

yxcCryptoImpl::yxcCryptoImpl()
    : m_ariaKeySet(false), m_ariaBits(0), m_ariaEncKeys(), m_ariaDecKeys(), m_aesKeySet(false),
      m_aesRounds(0), m_aesEncKeys(), m_aesDecKeys(), m_seedKeySet(false), m_seedKeys(), m_rc4KeySet(false),
      m_rc4KeyLength(0), m_rc4Key()
{
}

// Key material does not outlive the object.
yxcCryptoImpl::~yxcCryptoImpl()
{
    yxfWipe(m_ariaEncKeys, sizeof m_ariaEncKeys);
    yxfWipe(m_ariaDecKeys, sizeof m_ariaDecKeys);
    yxfWipe(m_aesEncKeys, sizeof m_aesEncKeys);
    yxfWipe(m_aesDecKeys, sizeof m_aesDecKeys);
    yxfWipe(m_seedKeys, sizeof m_seedKeys);
    yxfWipe(m_rc4Key, sizeof m_rc4Key);
}

uint32_t yxcCryptoImpl::CalcDataLength(uint32_t length) const
{
    // Rounds up to a multiple of 16: 0 stays 0, 17 gives 32, 16 stays 16; lengths above 0xfffffff0
    // wrap to 0.
    return (length + 15u) & ~15u;
}

uint32_t yxcCryptoImpl::AesCalcDataLength(uint32_t length) const
{
    return CalcDataLength(length);
}

uint32_t yxcCryptoImpl::AriaCalcDataLength(uint32_t length) const
{
    // Always adds at least one byte before rounding, so 15 gives 16 and 16 gives 32, leaving room
    // for one to sixteen padding bytes.
    return (length + 16u) & ~15u;
}

} // namespace cmn
} // namespace yx
