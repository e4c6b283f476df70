// Finding the information file, reading it within its bounds, and opening its document.
#include "kelcInfoFile.h"

#include "kelDefine.h"
#include "kelcCrypto.h"
#include "kelfPlainText.h"
#include "plat/yxBoundedFile.h"
#include "plat/yxcTrustedOwners.h"
#include "yxCore/yxcFileUtil.h"
#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxcStringUtil.h"
#include "yxXml/yxfXmlNesting.h"

#include <locale>
#include <string>
#include <utility>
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

// True when there is no trust checker or the path passes it; otherwise it records the fault in
// trace and returns false at stage Locate.
bool IsTrusted(const yx::plat::yxcTrustedOwners* trust, const yxString& path, kelsINTEGRITY_TRACE* trace)
{
    if (trust == nullptr) {
        return true;
    }
    yx::plat::yxsTrustFault fault;
    // An empty directory name stands for the current folder, so a bare file name is checked as
    // ".".
    if (trust->CheckPath(path.empty() ? "." : path, &fault)) {
        return true;
    }
    if (trace != nullptr) {
        trace->untrusted = true;
        trace->trustFault = fault;
    }
    return _kelfTraceStop(trace, keleIntegrityStage::Locate, yx::plat::yxfTrustFaultText(fault));
}

// Walks up from path's folder, checking each folder's trust before looking in it: level 0 is the
// folder itself, and each later level adds one "../", up to four. The first existing candidate is
// resolved and checked again as a file. With no candidate, found falls back to kelINFO_PATH,
// whether or not it exists.
bool LocateInfoFile(const yxString& path, const yx::plat::yxcTrustedOwners* trust, yxString& found,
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
            // Without trust checking, an unresolvable candidate still counts as located, with
            // found left empty, and Locate returns it as it is.
            if (found.empty()) {
                return trust == nullptr ||
                       _kelfTraceStop(trace, keleIntegrityStage::Locate, candidate + " cannot be resolved");
            }
            return IsTrusted(trust, found, trace);
        }
        // up and name grow in step, so the folder that was checked and the candidate that was
        // tried are at the same level.
        up += "../";
        name = "../" + name;
    }
    found = kelINFO_PATH;
    return IsTrusted(trust, found, trace);
}

// The rvalue load releases text once the tree holds it; success leaves the cursor on the first
// policy element.
bool ParseDocument(yxString&& text, kelsINFO_DOCUMENT& doc, kelsINTEGRITY_TRACE* trace)
{
    if (!doc.markup.XmlLoadMemory(std::move(text)) ||
        !doc.markup.FindFirstNode(kelNODE_NAME_POLICY, "", "")) {
        return _kelfTraceStop(trace, keleIntegrityStage::Parse,
                              "its text is not an information document (no policy element)");
    }
    return true;
}

} // namespace

// Always false, so a caller can return its result directly as the failure.
bool _kelfTraceStop(kelsINTEGRITY_TRACE* trace, keleIntegrityStage stage, const yxString& fault)
{
    if (trace != nullptr) {
        trace->stage = stage;
        trace->fault = fault;
    }
    return false;
}

// Case-insensitive under the classic locale, so the result does not depend on the process's global
// locale.
bool kelsINFO_DOCUMENT::IsInfoFile() const
{
    return yxcStringUtil::CompareNoCase(infoPath, filePath, std::locale::classic()) == 0;
}

kelcInfoFile::kelcInfoFile(kelcCrypto* crypto, const yx::plat::yxcTrustedOwners* trust)
    : m_pCrypto(crypto), m_pTrust(trust)
{
}

yxString kelcInfoFile::Locate(const yxString& path)
{
    yxString found;
    // The search result is ignored; found is whatever the search left, which may be the fallback
    // path or empty.
    LocateInfoFile(path, nullptr, found, nullptr);
    return found;
}

bool kelcInfoFile::LocateTrusted(const yxString& path, yxString& found, kelsINTEGRITY_TRACE* trace) const
{
    return LocateInfoFile(path, m_pTrust, found, trace);
}

bool kelcInfoFile::ReadFor(const yxString& path, yxString& text) const
{
    // Tested before searching, so no search runs when nothing could decrypt the file.
    if (m_pCrypto == nullptr) {
        return false;
    }
    yxString found;
    return LocateTrusted(path, found, nullptr) && ReadText(found, text, nullptr);
}

bool kelcInfoFile::Read(const yxString& infoPath, yxString& text) const
{
    // The trust test covers only the named path; no search is made.
    return m_pCrypto != nullptr && (m_pTrust == nullptr || m_pTrust->IsTrustedPath(infoPath)) &&
           ReadText(infoPath, text, nullptr);
}

bool kelcInfoFile::ReadText(const yxString& infoPath, yxString& text, kelsINTEGRITY_TRACE* trace) const
{
    if (infoPath.empty()) {
        return _kelfTraceStop(trace, keleIntegrityStage::Read, "no information file is named");
    }
    std::vector<uint8_t> data;
    yxString why;
    // why carries the bounded reader's own reason into the trace.
    if (!yx::plat::yxfReadBoundedFile(infoPath, kelINFO_FILE_MAX, data, &why)) {
        return _kelfTraceStop(trace, keleIntegrityStage::Read, why);
    }
    if (m_pCrypto == nullptr) {
        return _kelfTraceStop(trace, keleIntegrityStage::Decrypt,
                              "there is no working module to decrypt it with");
    }
    // Decrypted straight into the text, which is then cut to its plain text without a copy; the
    // spare bytes let the parser pad it in place.
    uint32_t length = static_cast<uint32_t>(data.size());
    yxString decrypted;
    // The reserve keeps 16 bytes of capacity past the ciphertext size. length is the capacity on
    // entry and the plaintext length on return.
    decrypted.reserve(data.size() + kParsePadding);
    decrypted.resize(data.size());
    const bool ok = m_pCrypto->DecryptSpent(data, reinterpret_cast<uint8_t*>(&decrypted[0]), length);
    // Swapping with an empty vector frees the spent ciphertext now instead of at return.
    std::vector<uint8_t>().swap(data);
    if (!ok) {
        return _kelfTraceStop(trace, keleIntegrityStage::Decrypt,
                              "it does not decrypt with the module: it is not this product's information "
                              "file, or it is damaged");
    }
    // Shrinking to the plain-text length keeps the capacity, and with it the padding room for the
    // parser.
    decrypted.resize(
        _kelfPlainTextLength(reinterpret_cast<const uint8_t*>(decrypted.data()), decrypted.size(), length));
    if (!yx::cmn::yxfXmlNestingWithin(decrypted, kelINFO_NESTING_MAX)) {
        return _kelfTraceStop(trace, keleIntegrityStage::Nesting,
                              "its elements nest more than " + std::to_string(kelINFO_NESTING_MAX) +
                                  " levels deep");
    }
    // The swap hands the text over without a copy; the caller's previous text is freed along with
    // decrypted.
    text.swap(decrypted);
    return true;
}

bool kelcInfoFile::OpenFor(const yxString& path, kelsINFO_DOCUMENT& doc, kelsINTEGRITY_TRACE* trace) const
{
    // doc.filePath is made absolute first, and a failure here is reported as a path that does not
    // exist.
    if (!yxcPathUtil::GetAbsolutePathName(path, doc.filePath)) {
        return _kelfTraceStop(trace, keleIntegrityStage::Locate, path + " does not exist");
    }
    // Located once, so the file that is read is the one whose folder the entries hang from.
    if (!LocateTrusted(path, doc.infoPath, trace)) {
        return false;
    }
    // The trace gets the located path before reading, so a later read or parse failure still names
    // the file.
    if (trace != nullptr) {
        trace->infoPath = doc.infoPath;
    }
    yxString text;
    return ReadText(doc.infoPath, text, trace) && ParseDocument(std::move(text), doc, trace);
}

bool kelcInfoFile::Open(const yxString& infoPath, kelsINFO_DOCUMENT& doc) const
{
    yxString text;
    // Without a trace, every failure here just returns false; Read applies the trust check to the
    // absolute path.
    return yxcPathUtil::GetAbsolutePathName(infoPath, doc.infoPath) && Read(doc.infoPath, text) &&
           ParseDocument(std::move(text), doc, nullptr);
}

} // namespace cmn
} // namespace kel
