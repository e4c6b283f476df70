// Construction, and reading the information file through its one home.
#include "kelcUtil.h"

#include "kelcCrypto.h"
#include "kelcInfoFile.h"

using kel::cmn::kelcInfoFile;
using yx::cmn::yxString;

// No cipher: the kelcInfoFile built from this object gets a null crypto.
kelcUtil::kelcUtil() : m_pCrypto(nullptr), m_bOwnCrypto(false), m_pTrust(nullptr) {}

kelcUtil::kelcUtil(kelcCrypto* crypto) : m_pCrypto(crypto), m_bOwnCrypto(false), m_pTrust(nullptr) {}

// m_bOwnCrypto marks this cipher for deletion in the destructor.
kelcUtil::kelcUtil(yxcZqCryptoManager* manager)
    : m_pCrypto(new kelcCrypto(manager)), m_bOwnCrypto(true), m_pTrust(nullptr)
{
}

// Not owned: owners must outlive this object, or the next SetTrustedOwners call.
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

// Built anew for each call, so a change of trusted owners applies from the next read on.
kelcInfoFile kelcUtil::InfoFile() const
{
    return kelcInfoFile(m_pCrypto, m_pTrust);
}

yxString kelcUtil::GetRealKelInfoPath(const yxString& path)
{
    return kelcInfoFile::Locate(path);
}

bool kelcUtil::GetKelInfoData(const yxString& path, yxString& out)
{
    return InfoFile().ReadFor(path, out);
}

bool kelcUtil::ReadKelInfoFile(const yxString& infoPath, yxString& out)
{
    return InfoFile().Read(infoPath, out);
}
