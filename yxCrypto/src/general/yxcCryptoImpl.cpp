#include "general/yxcCryptoImpl.h"

#include "general/yxWipe.h"

namespace yx {
namespace cmn {

yxcCryptoImpl::yxcCryptoImpl()
    : m_ariaKeySet(false), m_ariaBits(0), m_ariaEncKeys(), m_ariaDecKeys(), m_aesKeySet(false),
      m_aesRounds(0), m_aesEncKeys(), m_aesDecKeys(), m_seedKeySet(false), m_seedKeys(),
      m_rc4KeySet(false), m_rc4KeyLength(0), m_rc4Key()
{
}

// Key material does not outlive the object.
yxcCryptoImpl::~yxcCryptoImpl()
{
    _yxfWipe(m_ariaEncKeys, sizeof m_ariaEncKeys);
    _yxfWipe(m_ariaDecKeys, sizeof m_ariaDecKeys);
    _yxfWipe(m_aesEncKeys, sizeof m_aesEncKeys);
    _yxfWipe(m_aesDecKeys, sizeof m_aesDecKeys);
    _yxfWipe(m_seedKeys, sizeof m_seedKeys);
    _yxfWipe(m_rc4Key, sizeof m_rc4Key);
}

uint32_t yxcCryptoImpl::CalcDataLength(uint32_t length) const
{
    return (length + 15u) & ~15u;
}

uint32_t yxcCryptoImpl::AesCalcDataLength(uint32_t length) const
{
    return CalcDataLength(length);
}

uint32_t yxcCryptoImpl::AriaCalcDataLength(uint32_t length) const
{
    return (length + 16u) & ~15u;
}

} // namespace cmn
} // namespace yx
