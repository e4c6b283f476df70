// The walk over an information document's folder and file entries, and the tests of one entry.
#include "kelcInfoWalk.h"

#include "kelDefine.h"
#include "yxCore/yxcPathUtil.h"
#include "yxCore/yxcStringUtil.h"

#include <locale>

using yx::cmn::yxcMarkup;
using yx::cmn::yxcPathUtil;
using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace kel {
namespace cmn {

namespace {

// Compares under the classic locale, so the outcome of a path or hash comparison does not change
// with the process locale.
bool EqualNoCase(const yxString& a, const yxString& b)
{
    return yxcStringUtil::CompareNoCase(a, b, std::locale::classic()) == 0;
}

// The path a file entry names: base folder, the folder entry's path, the file entry's name.
yxString ComposeEntryPath(const yxString& base, const yxString& dirPath, const yxString& name)
{
    // Leading slashes are trimmed from the name and from the joined folder path, so both stay
    // joined under base: base "/opt/a", dirPath "bin", name "/x" gives "bin/x", then
    // "/opt/a/bin/x".
    const yxString relative = yxcPathUtil::AppendPath(dirPath, yxcStringUtil::TrimLeft(name, "/"));
    return yxcPathUtil::AppendPath(base, yxcStringUtil::TrimLeft(relative, "/"));
}

// Leaves the cursor on the next folder entry whose name is program, starting at the cursor, and
// its name in name. Any folder entry will do for an empty program, named or not.
bool SkipToProgram(yxcMarkup& markup, const yxString& program, yxString& name)
{
    // With no program, the folder entry under the cursor is taken as it is; a missing name is
    // ignored and leaves name as it was.
    if (program.empty()) {
        (void)markup.GetAttribText(kelATTR_NAME_NAME, name);
        return true;
    }
    for (;;) {
        // With a program, a folder entry without a name fails the search, and so the walk.
        if (!markup.GetAttribText(kelATTR_NAME_NAME, name)) {
            return false;
        }
        if (EqualNoCase(name, program)) {
            return true;
        }
        // Running out of sibling folder entries means no entry of program remains.
        if (!markup.FindNextNode()) {
            return false;
        }
    }
}

// Matches entry paths against one installed file; lower-cases that file's path only once.
class kelcEntryMatcher {
public:
    // m_FilePath is held by reference, so filePath must outlive the matcher; _kelfFindFileEntry
    // keeps it in doc for the whole walk.
    kelcEntryMatcher(const yxString& filePath, keleEntryMatch match)
        : m_FilePath(filePath), m_LowerFilePath(yxcStringUtil::ToLower(filePath, std::locale::classic())),
          m_Match(match)
    {
    }

    bool Matches(const yxString& entryPath) const
    {
        // An entry path that cannot be resolved never matches.
        if (m_Match == keleEntryMatch::Exact) {
            yxString resolved;
            return yxcPathUtil::GetAbsolutePathName(entryPath, resolved) && EqualNoCase(resolved, m_FilePath);
        }
        // An empty text is contained in any text; find("") answers 0, so that holds here.
        const yxString lower = yxcStringUtil::ToLower(entryPath, std::locale::classic());
        // The test runs both ways: for the file "/opt/a/bin/x", the entry path "/opt/a/bin"
        // matches because the file's path contains it.
        return m_LowerFilePath.find(lower) != yxString::npos || lower.find(m_LowerFilePath) != yxString::npos;
    }

private:
    const yxString& m_FilePath;
    const yxString m_LowerFilePath;
    const keleEntryMatch m_Match;
};

} // namespace

keleEntrySearch _kelfWalkEntries(kelsINFO_DOCUMENT& doc, const yxString& program,
                                 const kelfEntryVisitor& visit)
{
    yxcMarkup& markup = doc.markup;
    // From "policy", descends to the first "files_info" and then to its first folder entry.
    if (!markup.FindChildNode(kelNODE_NAME_FILES_INFO, "", "") ||
        !markup.FindChildNode(kelNODE_NAME_DIR_INFO, "", "")) {
        return keleEntrySearch::NoFolder;
    }
    // Entry paths are composed from the information file's folder, not from the installed file's
    // folder.
    const yxString base = yxcPathUtil::GetDirectoryName(doc.infoPath);
    for (;;) {
        // Declared inside the loop, so every folder entry starts from an empty record.
        kelsFILE_RECORD entry;
        if (!SkipToProgram(markup, program, entry.program) ||
            !markup.GetAttribText(kelATTR_NAME_PATH, entry.dirPath) ||
            !markup.FindChildNode(kelNODE_NAME_FILE_INFO, "", "")) {
            return keleEntrySearch::Failed;
        }
        // The first file entry is already under the cursor, so the body runs before the first
        // FindNextNode.
        do {
            if (!markup.GetAttribText(kelATTR_NAME_NAME, entry.name)) {
                break;
            }
            entry.path = ComposeEntryPath(base, entry.dirPath, entry.name);
            if (visit(entry)) {
                return keleEntrySearch::Found;
            }
        } while (markup.FindNextNode());

        // Returns to the folder entry, so the next step moves among folder entries.
        if (!markup.FindParentNode()) {
            return keleEntrySearch::Failed;
        }
        // No further folder entry means the walk is done, with the cursor left on the last folder
        // entry.
        if (!markup.FindNextNode()) {
            return keleEntrySearch::Exhausted;
        }
    }
}

keleEntrySearch _kelfFindFileEntry(kelsINFO_DOCUMENT& doc, const yxString& program, keleEntryMatch match)
{
    const kelcEntryMatcher matcher(doc.filePath, match);
    return _kelfWalkEntries(doc, program,
                            [&matcher](const kelsFILE_RECORD& entry) { return matcher.Matches(entry.path); });
}

bool _kelfReadEntryHashes(const yxcMarkup& markup, kelsFILE_RECORD& entry)
{
    (void)markup.GetAttribText(kelATTR_NAME_SUB_HASH, entry.subHash);
    (void)markup.GetAttribText(kelATTR_NAME_VERSION, entry.version);
    return markup.GetAttribText(kelATTR_NAME_HASH, entry.hash);
}

bool _kelfEntryHashMatches(const kelsINFO_DOCUMENT& doc, const yxString& actual, kelsINTEGRITY_TRACE* trace)
{
    kelsFILE_RECORD entry;
    if (!_kelfReadEntryHashes(doc.markup, entry)) {
        // With trace, the recorded and actual hashes stay empty here.
        return _kelfTraceStop(trace, keleIntegrityStage::Hash, "its entry records no hash");
    }
    // The hashes are recorded before the test, so a trace keeps them even when the test fails.
    if (trace != nullptr) {
        trace->recordedHash = entry.hash;
        trace->recordedSubHash = entry.subHash;
        trace->actualHash = actual;
    }
    if (!_kelfHashAccepted(entry, actual)) {
        return _kelfTraceStop(trace, keleIntegrityStage::Hash,
                              actual.empty()
                                  ? yxString("it cannot be read to be hashed, or it is empty")
                                  : "its SHA-256 " + actual + " is not the recorded " + entry.hash);
    }
    return true;
}

bool _kelfHashAccepted(const kelsFILE_RECORD& record, const yxString& actual)
{
    if (EqualNoCase(record.hash, actual)) {
        return true;
    }
    // The sub-hash is consulted only when it is non-empty, so an empty sub-hash never accepts an
    // empty actual hash.
    return !record.subHash.empty() && EqualNoCase(record.subHash, actual);
}

} // namespace cmn
} // namespace kel
