// Construction, and locating and decrypting the information file.
#include "kelcUtil.h"

#include "kelcCrypto.h"
#include "kelcUtil_Document.h"
#include "plat/yxcTrustedOwners.h"

using yx::cmn::yxString;

kelcUtil::kelcUtil() : m_pCrypto(nullptr), m_bOwnCrypto(false), m_pTrust(nullptr) {}

kelcUtil::kelcUtil(kelcCrypto* crypto) : m_pCrypto(crypto), m_bOwnCrypto(false), m_pTrust(nullptr) {}

kelcUtil::kelcUtil(yxcZqCryptoManager* manager)
    : m_pCrypto(new kelcCrypto(manager)), m_bOwnCrypto(true), m_pTrust(nullptr)
{
}

void kelcUtil::SetTrustedOwners(const yx::plat::yxcTrustedOwners* owners)
{
    m_pTrust = owners;
}

kelcUtil::~kelcUtil()
{
    if (m_bOwnCrypto) {
        yx::cmn::yxfSafeDelete(m_pCrypto);
    }
}

yxString kelcUtil::GetRealKelInfoPath(const yxString& path)
{
    yxString found;
    kel::cmn::_kelfLocateInfoFile(path, nullptr, found);
    return found;
}

bool kelcUtil::GetKelInfoData(const yxString& path, yxString& out)
{
    if (m_pCrypto == nullptr) {
        return false;
    }
    yxString found;
    return kel::cmn::_kelfLocateInfoFile(path, m_pTrust, found) &&
           kel::cmn::_kelfReadInfoText(m_pCrypto, found, out);
}

bool kelcUtil::ReadKelInfoFile(const yxString& infoPath, yxString& out)
{
    return m_pCrypto != nullptr && (m_pTrust == nullptr || m_pTrust->IsTrustedPath(infoPath)) &&
           kel::cmn::_kelfReadInfoText(m_pCrypto, infoPath, out);
}
