// Finding the information file, and reading it within its bounds.
#include "kelDefine.h"
#include "kelcCrypto.h"
#include "kelcUtil_Document.h"
#include "kelfPlainText.h"
#include "plat/yxFdIo.h"
#include "plat/yxcTrustedOwners.h"
#include "yxCore/yxcFileUtil.h"
#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxcStringUtil.h"
#include "yxXml/yxfXmlNesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using yx::cmn::yxcFileUtil;
using yx::cmn::yxcPathUtil;
using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace kel {
namespace cmn {

namespace {

// The information file's folder and the four above it.
constexpr int kelINFO_SEARCH_LEVELS = 5;

bool IsTrusted(const yx::plat::yxcTrustedOwners* trust, const yxString& path)
{
    return trust == nullptr || trust->IsTrustedPath(path.empty() ? "." : path);
}

// The file's bytes, when it is a regular file of 1 to kelINFO_FILE_MAX bytes. It is looked at
// before it is opened, so nothing else is ever opened; the open itself cannot block, and what
// was opened must be what was looked at.
bool ReadBoundedFile(const yxString& path, std::vector<uint8_t>& data)
{
    struct stat before {};
    if (path.empty() || stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) {
        return false;
    }
    const yx::plat::yxcFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == before.st_dev &&
              st.st_ino == before.st_ino && st.st_size > 0 &&
              static_cast<uint64_t>(st.st_size) <= kelINFO_FILE_MAX;
    if (ok) {
        data.assign(static_cast<size_t>(st.st_size), 0);
        ok = yx::plat::yxfReadExactly(fd.Get(), data.data(), data.size());
    }
    return ok;
}

} // namespace

bool _kelfLocateInfoFile(const yxString& path, const yx::plat::yxcTrustedOwners* trust, yxString& found)
{
    const yxString directory = yxcPathUtil::GetDirectoryName(path);
    yxString up;
    yxString name = yxcPathUtil::GetFileName(kelINFO_PATH, true);
    for (int level = 0; level < kelINFO_SEARCH_LEVELS; ++level) {
        // An absent file in a folder others can write could be planted there at any time.
        if (!IsTrusted(trust, directory + up)) {
            return false;
        }
        const yxString candidate = yxcStringUtil::Format("%s%s", directory.c_str(), name.c_str());
        if (yxcFileUtil::IsExists(candidate)) {
            yxString resolved;
            found = yxcPathUtil::GetAbsolutePathName(candidate, resolved) ? resolved : yxString();
            return trust == nullptr || (!found.empty() && IsTrusted(trust, found));
        }
        up += "../";
        name = "../" + name;
    }
    found = kelINFO_PATH;
    return IsTrusted(trust, found);
}

bool _kelfReadInfoText(kelcCrypto* crypto, const yxString& path, yxString& text)
{
    std::vector<uint8_t> data;
    if (crypto == nullptr || !ReadBoundedFile(path, data)) {
        return false;
    }
    uint32_t length = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> plain(data.size(), 0);
    if (!crypto->DecryptData(data.data(), length, plain.data(), length)) {
        return false;
    }
    yxString decrypted = _kelfPlainText(plain, length);
    if (!yx::cmn::yxfXmlNestingWithin(decrypted, kelINFO_NESTING_MAX)) {
        return false;
    }
    text.swap(decrypted);
    return true;
}

} // namespace cmn
} // namespace kel
