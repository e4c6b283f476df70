// The information file as a whole: every record it holds, and a new file from records.
#include "kelcUtil.h"

#include "kelDefine.h"
#include "kelcInfoFile.h"
#include "kelcInfoWalk.h"
#include "yxXml/yxcMarkup.h"

#include <utility>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;
using namespace kel::cmn;

// The walk's callback always answers false, so every entry is visited; only a walk that ends
// exhausted counts as success.
bool kelcUtil::GetFileRecords(const yxString& infoPath, std::vector<kelsFILE_RECORD>& out)
{
    kelsINFO_DOCUMENT doc;
    if (!InfoFile().Open(infoPath, doc)) {
        return false;
    }
    std::vector<kelsFILE_RECORD> records;
    // An entry whose hashes cannot be read is still kept, with whatever the read left in it.
    const auto keep = [&doc, &records](const kelsFILE_RECORD& entry) {
        records.push_back(entry);
        (void)_kelfReadEntryHashes(doc.markup, records.back());
        return false;
    };
    if (_kelfWalkEntries(doc, "", keep) != keleEntrySearch::Exhausted) {
        return false;
    }
    // out is replaced only on success; on any failure it is left as it was.
    out = std::move(records);
    return true;
}

bool kelcUtil::CreateKelInfo(const yxString& infoPath, const yxString& version,
                             const std::vector<kelsFILE_RECORD>& records)
{
    // Readers fail on a folder entry without files, so an empty list has no valid document.
    yxString normalized;
    yxcMarkup markup;
    // Builds the skeleton; InsertChildEnd leaves the cursor on the new element, as the
    // FindParentNode calls rely on, so it ends on "files_info".
    if (records.empty() || !NormalizeVersion(version, normalized) ||
        !markup.XmlLoadMemory("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policy/>\n") ||
        !markup.FindFirstNode(kelNODE_NAME_POLICY, "", "") || !markup.InsertChildEnd(kelNODE_NAME_VERSION) ||
        !markup.SetNodeValue(normalized) || !markup.FindParentNode() ||
        !markup.InsertChildEnd(kelNODE_NAME_FILES_INFO)) {
        return false;
    }
    // Consecutive records with the same program and dirPath share one folder entry; the same pair
    // appearing again after another one opens a second folder entry.
    const kelsFILE_RECORD* folder = nullptr;
    for (const kelsFILE_RECORD& record : records) {
        if (folder == nullptr || record.program != folder->program || record.dirPath != folder->dirPath) {
            // Steps from the previous folder entry back to "files_info"; the first record needs no
            // step, the cursor already being there.
            if ((folder != nullptr && !markup.FindParentNode()) ||
                !markup.InsertChildEnd(kelNODE_NAME_DIR_INFO) ||
                !markup.SetAttribText(kelATTR_NAME_NAME, record.program) ||
                !markup.SetAttribText(kelATTR_NAME_PATH, record.dirPath)) {
                return false;
            }
            folder = &record;
        }
        // A file without its own version takes the document's version.
        yxString fileVersion = normalized;
        if (!record.version.empty() && !NormalizeVersion(record.version, fileVersion)) {
            return false;
        }
        // Each file entry ends with the cursor back on its folder entry.
        if (!markup.InsertChildEnd(kelNODE_NAME_FILE_INFO) ||
            !markup.SetAttribText(kelATTR_NAME_NAME, record.name) ||
            !markup.SetAttribText(kelATTR_NAME_HASH, record.hash) ||
            (!record.subHash.empty() && !markup.SetAttribText(kelATTR_NAME_SUB_HASH, record.subHash)) ||
            !markup.SetAttribText(kelATTR_NAME_VERSION, fileVersion) || !markup.FindParentNode()) {
            return false;
        }
    }
    // Written only once the whole document has been built.
    return InfoFile().Create(markup, infoPath);
}

bool kelcUtil::IsHashAccepted(const kelsFILE_RECORD& record, const yxString& actual)
{
    return _kelfHashAccepted(record, actual);
}
