// Construction, and locating and decrypting the information file.
#include "kelcUtil.h"

#include "kelcCrypto.h"
#include "yxCore/yxcFileUtil.h"
#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxcStringUtil.h"

using yx::cmn::yxcFileUtil;
using yx::cmn::yxcPathUtil;
using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace {
// The information file's folder and the four above it.
constexpr int kelINFO_SEARCH_LEVELS = 5;
} // namespace

kelcUtil::kelcUtil() : m_pCrypto(nullptr), m_bOwnCrypto(false) {}

kelcUtil::kelcUtil(kelcCrypto* crypto) : m_pCrypto(crypto), m_bOwnCrypto(false) {}

kelcUtil::kelcUtil(yxcZqCryptoManager* manager)
    : m_pCrypto(new kelcCrypto(manager)), m_bOwnCrypto(true)
{
}

kelcUtil::~kelcUtil()
{
    if (m_bOwnCrypto) {
        yx::cmn::yxfSafeDelete(m_pCrypto);
    }
}

yxString kelcUtil::GetRealKelInfoPath(const yxString& path)
{
    const yxString directory = yxcPathUtil::GetDirectoryName(path);
    yxString name = yxcPathUtil::GetFileName(kel::cmn::kelINFO_PATH, true);
    for (int level = 0; level < kelINFO_SEARCH_LEVELS; ++level) {
        const yxString candidate = yxcStringUtil::Format("%s%s", directory.c_str(), name.c_str());
        if (yxcFileUtil::IsExists(candidate)) {
            yxString resolved;
            return yxcPathUtil::GetAbsolutePathName(candidate, resolved) ? resolved : yxString();
        }
        name = "../" + name;
    }
    return kel::cmn::kelINFO_PATH;
}

bool kelcUtil::GetKelInfoData(const yxString& path, yxString& out)
{
    if (m_pCrypto == nullptr) {
        return false;
    }
    return m_pCrypto->DecryptFileToString(GetRealKelInfoPath(path), out);
}
