// Finding the information file, and reading it within its bounds.
#include "kelDefine.h"
#include "kelcCrypto.h"
#include "kelcUtil_Document.h"
#include "plat/yxFdIo.h"
#include "plat/yxFileKind.h"
#include "plat/yxcTrustedOwners.h"
#include "yxCore/yxcFileUtil.h"
#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxcStringUtil.h"
#include "yxXml/yxfXmlNesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using yx::cmn::yxcFileUtil;
using yx::cmn::yxcPathUtil;
using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace kel {
namespace cmn {

namespace {

// The information file's folder and the four above it.
constexpr int kInfoSearchLevels = 5;

// Room past the text for the zero bytes the parser wants after it.
constexpr size_t kParsePadding = 16;

bool IsTrusted(const yx::plat::yxcTrustedOwners* trust, const yxString& path, kelsINTEGRITY_TRACE* trace)
{
    if (trust == nullptr) {
        return true;
    }
    yx::plat::yxsTrustFault fault;
    if (trust->CheckPath(path.empty() ? "." : path, &fault)) {
        return true;
    }
    if (trace != nullptr) {
        trace->untrusted = true;
        trace->trustFault = fault;
    }
    return _kelfTraceStop(trace, kelINTEGRITY_LOCATE, yx::plat::yxfTrustFaultText(fault));
}

// The file's bytes, when it is a regular file of 1 to kelINFO_FILE_MAX bytes. It is looked at
// before it is opened, so nothing else is ever opened; the open itself cannot block, and what
// was opened must be what was looked at.
bool ReadBoundedFile(const yxString& path, std::vector<uint8_t>& data, kelsINTEGRITY_TRACE* trace)
{
    const auto stop = [trace](const yxString& why) { return _kelfTraceStop(trace, kelINTEGRITY_READ, why); };
    struct stat before {};
    if (path.empty()) {
        return stop("no information file is named");
    }
    if (stat(path.c_str(), &before) != 0) {
        return stop(errno == ENOENT ? yxString("it does not exist")
                                    : "it cannot be looked at: " + yxString(std::strerror(errno)));
    }
    if (!S_ISREG(before.st_mode)) {
        return stop(yxString("it is ") + yx::plat::yxfFileKindText(before.st_mode) + ", not a regular file");
    }
    const yx::plat::yxcFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return stop("it cannot be opened: " + yxString(std::strerror(errno)));
    }
    struct stat st {};
    bool ok = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == before.st_dev &&
              st.st_ino == before.st_ino;
    if (!ok) {
        stop("it was replaced while it was opened");
    } else if (st.st_size <= 0) {
        ok = stop("it is empty");
    } else if (static_cast<uint64_t>(st.st_size) > kelINFO_FILE_MAX) {
        ok = stop("it is " + std::to_string(st.st_size) + " bytes, more than the bound of " +
                  std::to_string(kelINFO_FILE_MAX));
    } else {
        data.assign(static_cast<size_t>(st.st_size), 0);
        ok = yx::plat::yxfReadExactly(fd.Get(), data.data(), data.size()) || stop("it cannot be read");
    }
    return ok;
}

} // namespace

bool _kelfTraceStop(kelsINTEGRITY_TRACE* trace, keleIntegrityStage stage, const yxString& fault)
{
    if (trace != nullptr) {
        trace->stage = stage;
        trace->fault = fault;
    }
    return false;
}

bool _kelfLocateInfoFile(const yxString& path, const yx::plat::yxcTrustedOwners* trust, yxString& found,
                         kelsINTEGRITY_TRACE* trace)
{
    const yxString directory = yxcPathUtil::GetDirectoryName(path);
    yxString up;
    yxString name = yxcPathUtil::GetFileName(kelINFO_PATH, true);
    for (int level = 0; level < kInfoSearchLevels; ++level) {
        // An absent file in a folder others can write could be planted there at any time.
        if (!IsTrusted(trust, directory + up, trace)) {
            return false;
        }
        const yxString candidate = yxcStringUtil::Format("%s%s", directory.c_str(), name.c_str());
        if (yxcFileUtil::IsExists(candidate)) {
            yxString resolved;
            found = yxcPathUtil::GetAbsolutePathName(candidate, resolved) ? resolved : yxString();
            if (found.empty()) {
                return trust == nullptr ||
                       _kelfTraceStop(trace, kelINTEGRITY_LOCATE, candidate + " cannot be resolved");
            }
            return IsTrusted(trust, found, trace);
        }
        up += "../";
        name = "../" + name;
    }
    found = kelINFO_PATH;
    return IsTrusted(trust, found, trace);
}

bool _kelfReadInfoText(kelcCrypto* crypto, const yxString& path, yxString& text, kelsINTEGRITY_TRACE* trace)
{
    std::vector<uint8_t> data;
    if (!ReadBoundedFile(path, data, trace)) {
        return false;
    }
    if (crypto == nullptr) {
        return _kelfTraceStop(trace, kelINTEGRITY_DECRYPT, "there is no working module to decrypt it with");
    }
    // Decrypted straight into the text, which is then cut at its first zero byte (the module pads
    // with zeros) without a copy; the spare bytes let the parser pad it in place.
    uint32_t length = static_cast<uint32_t>(data.size());
    yxString decrypted;
    decrypted.reserve(data.size() + kParsePadding);
    decrypted.resize(data.size());
    const bool ok = crypto->DecryptSpent(data, reinterpret_cast<uint8_t*>(&decrypted[0]), length);
    std::vector<uint8_t>().swap(data);
    if (!ok) {
        return _kelfTraceStop(trace, kelINTEGRITY_DECRYPT,
                              "it does not decrypt with the module: it is not this product's information "
                              "file, or it is damaged");
    }
    decrypted.resize(std::min<size_t>(length, decrypted.size()));
    decrypted.resize(std::strlen(decrypted.c_str()));
    if (!yx::cmn::yxfXmlNestingWithin(decrypted, kelINFO_NESTING_MAX)) {
        return _kelfTraceStop(trace, kelINTEGRITY_NESTING,
                              "its elements nest more than " + std::to_string(kelINFO_NESTING_MAX) +
                                  " levels deep");
    }
    text.swap(decrypted);
    return true;
}

} // namespace cmn
} // namespace kel
