// Opening the information document and walking it to one installed file's entry.
#include "kelcUtil_Document.h"

#include "kelDefine.h"
#include "kelcCrypto.h"
#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxcStringUtil.h"

#include <locale>
#include <utility>

using yx::cmn::yxcMarkup;
using yx::cmn::yxcPathUtil;
using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace kel {
namespace cmn {

namespace {

// Compares under the classic locale, so the answer does not depend on the process's locale
// setting.
bool EqualNoCase(const yxString& a, const yxString& b)
{
    return yxcStringUtil::CompareNoCase(a, b, std::locale::classic()) == 0;
}

// Matches entry paths against one installed file; lower-cases that file's path only once.
class kelcEntryMatcher {
public:
    // Keeps only a reference to filePath, so filePath must outlive the matcher; in
    // _kelfFindFileEntry it is doc.filePath.
    kelcEntryMatcher(const yxString& filePath, keleEntryMatch match)
        : m_FilePath(filePath), m_LowerFilePath(yxcStringUtil::ToLower(filePath, std::locale::classic())),
          m_Match(match)
    {
    }

    bool Matches(const yxString& entryPath) const
    {
        // The entry's path must resolve first; an entry whose path cannot be resolved never
        // matches in this mode.
        if (m_Match == kelENTRY_MATCH_EXACT) {
            yxString resolved;
            return yxcPathUtil::GetAbsolutePathName(entryPath, resolved) && EqualNoCase(resolved, m_FilePath);
        }
        // An empty text is contained in any text; find("") answers 0, so that holds here.
        const yxString lower = yxcStringUtil::ToLower(entryPath, std::locale::classic());
        // Example: with the file at /opt/app/bin/tool, the entry /opt/app/bin/tool and the entry
        // /opt/app/bin both match, the second because it is contained in the file's path.
        return m_LowerFilePath.find(lower) != yxString::npos || lower.find(m_LowerFilePath) != yxString::npos;
    }

private:
    const yxString& m_FilePath;
    const yxString m_LowerFilePath;
    const keleEntryMatch m_Match;
};

// Leaves the cursor on the next folder entry whose name is program, starting at the cursor.
bool SkipToProgram(yxcMarkup& markup, const yxString& program)
{
    // An empty program accepts the folder entry under the cursor without reading its name.
    if (program.empty()) {
        return true;
    }
    for (;;) {
        yxString name;
        // A sibling without a name attribute ends the search as a failure, not as an exhausted
        // one.
        if (!markup.GetAttribText(kelATTR_NAME_NAME, name)) {
            return false;
        }
        if (EqualNoCase(name, program)) {
            return true;
        }
        // Running out of siblings is also a failure here, so the caller answers kelENTRY_FAILED,
        // not kelENTRY_EXHAUSTED.
        if (!markup.FindNextNode()) {
            return false;
        }
    }
}

} // namespace

bool _kelfOpenInfoDocument(kelcCrypto* crypto, const yx::plat::yxcTrustedOwners* trust, const yxString& path,
                           kelsINFO_DOCUMENT& doc, kelsINTEGRITY_TRACE* trace)
{
    if (!yxcPathUtil::GetAbsolutePathName(path, doc.filePath)) {
        return _kelfTraceStop(trace, kelINTEGRITY_LOCATE, path + " does not exist");
    }
    // Located once, so the file that is read is the one whose folder the entries hang from.
    yxString text;
    if (!_kelfLocateInfoFile(path, trust, doc.infoPath, trace)) {
        return false;
    }
    // Set before the read, so a failed read still tells which information file was tried.
    if (trace != nullptr) {
        trace->infoPath = doc.infoPath;
    }
    if (!_kelfReadInfoText(crypto, doc.infoPath, text, trace)) {
        return false;
    }
    // The text is moved into the parser; on success the cursor is on the first "policy" element.
    if (!doc.markup.XmlLoadMemory(std::move(text)) ||
        !doc.markup.FindFirstNode(kelNODE_NAME_POLICY, "", "")) {
        return _kelfTraceStop(trace, kelINTEGRITY_PARSE,
                              "its text is not an information document (no policy element)");
    }
    return true;
}

bool _kelfIsInfoFile(const kelsINFO_DOCUMENT& doc)
{
    // A text comparison ignoring case only; neither path is resolved again here.
    return EqualNoCase(doc.infoPath, doc.filePath);
}

bool _kelfMoveToFirstDirectory(yxcMarkup& markup)
{
    // Needs the cursor on "policy"; fails when either the first "files_info" or its first folder
    // entry is absent.
    return markup.FindChildNode(kelNODE_NAME_FILES_INFO, "", "") &&
           markup.FindChildNode(kelNODE_NAME_DIR_INFO, "", "");
}

yxString _kelfComposeEntryPath(const yxString& base, const yxString& dirPath, const yxString& name)
{
    // Leading slashes are trimmed so each part is joined below the one before. Example: base
    // /opt/app, dirPath bin, name /tool give bin/tool, then /opt/app/bin/tool.
    const yxString relative = yxcPathUtil::AppendPath(dirPath, yxcStringUtil::TrimLeft(name, "/"));
    return yxcPathUtil::AppendPath(base, yxcStringUtil::TrimLeft(relative, "/"));
}

keleEntrySearch _kelfFindFileEntry(kelsINFO_DOCUMENT& doc, const yxString& program, keleEntryMatch match)
{
    yxcMarkup& markup = doc.markup;
    // Entry paths are relative to the folder of the information file that was read.
    const yxString base = yxcPathUtil::GetDirectoryName(doc.infoPath);
    const kelcEntryMatcher matcher(doc.filePath, match);

    for (;;) {
        // The cursor must already be on a folder entry, as _kelfMoveToFirstDirectory leaves it.
        if (!SkipToProgram(markup, program)) {
            return kelENTRY_FAILED;
        }
        yxString dirPath;
        if (!markup.GetAttribText(kelATTR_NAME_PATH, dirPath)) {
            return kelENTRY_FAILED;
        }
        // A folder entry with no file entry stops the whole walk.
        if (!markup.FindChildNode(kelNODE_NAME_FILE_INFO, "", "")) {
            return kelENTRY_FAILED;
        }
        // A sibling without a name (a comment, say) ends this folder's scan only.
        do {
            yxString name;
            if (!markup.GetAttribText(kelATTR_NAME_NAME, name)) {
                break;
            }
            if (matcher.Matches(_kelfComposeEntryPath(base, dirPath, name))) {
                return kelENTRY_FOUND;
            }
        } while (markup.FindNextNode());

        // Back on the folder entry, so the next sibling is the next folder entry.
        if (!markup.FindParentNode()) {
            return kelENTRY_FAILED;
        }
        // The cursor stays on the last folder entry scanned, where a caller can add a file entry.
        if (!markup.FindNextNode()) {
            return kelENTRY_EXHAUSTED;
        }
    }
}

bool _kelfEntryHashMatches(const kelsINFO_DOCUMENT& doc, const yxString& actual, kelsINTEGRITY_TRACE* trace)
{
    yxString hash;
    if (!doc.markup.GetAttribText(kelATTR_NAME_HASH, hash)) {
        return _kelfTraceStop(trace, kelINTEGRITY_HASH, "its entry records no hash");
    }
    yxString subHash;
    // An absent sub-hash is kept empty, and an empty sub-hash is never accepted.
    if (!doc.markup.GetAttribText(kelATTR_NAME_SUB_HASH, subHash)) {
        subHash.clear();
    }
    if (trace != nullptr) {
        trace->recordedHash = hash;
        trace->recordedSubHash = subHash;
        trace->actualHash = actual;
    }
    if (!_kelfHashAccepted(hash, subHash, actual)) {
        return _kelfTraceStop(trace, kelINTEGRITY_HASH,
                              actual.empty() ? yxString("it cannot be read to be hashed, or it is empty")
                                             : "its SHA-256 " + actual + " is not the recorded " + hash);
    }
    return true;
}

bool _kelfHashAccepted(const yxString& hash, const yxString& subHash, const yxString& actual)
{
    // Example: recorded "AB12", actual "ab12" is accepted; otherwise only a non-empty sub-hash can
    // still match.
    if (EqualNoCase(hash, actual)) {
        return true;
    }
    return !subHash.empty() && EqualNoCase(subHash, actual);
}

} // namespace cmn
} // namespace kel
