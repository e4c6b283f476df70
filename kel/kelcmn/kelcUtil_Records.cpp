// The information file as a whole: every record it holds, and a new file from records.
#include "kelcUtil.h"

#include "kelDefine.h"
#include "kelcUtil_Document.h"
#include "yxCore/yxcPathUtil.h"
#include "yxXml/yxcMarkup.h"

#include <utility>

using yx::cmn::yxcMarkup;
using yx::cmn::yxcPathUtil;
using yx::cmn::yxString;
using namespace kel::cmn;

namespace {

// Reads the file entries of the folder entry under the cursor; the cursor ends where it began.
bool ReadFolder(yxcMarkup& markup, const yxString& base, std::vector<kelsFILE_RECORD>& out)
{
    kelsFILE_RECORD folder;
    (void)markup.GetAttribText(kelATTR_NAME_NAME, folder.program);
    if (!markup.GetAttribText(kelATTR_NAME_PATH, folder.dirPath) ||
        !markup.FindChildNode(kelNODE_NAME_FILE_INFO, "", "")) {
        return false;
    }
    do {
        kelsFILE_RECORD record = folder;
        if (!markup.GetAttribText(kelATTR_NAME_NAME, record.name)) {
            break;
        }
        record.path = _kelfComposeEntryPath(base, record.dirPath, record.name);
        (void)markup.GetAttribText(kelATTR_NAME_HASH, record.hash);
        (void)markup.GetAttribText(kelATTR_NAME_SUB_HASH, record.subHash);
        (void)markup.GetAttribText(kelATTR_NAME_VERSION, record.version);
        out.push_back(record);
    } while (markup.FindNextNode());
    return markup.FindParentNode();
}

} // namespace

bool kelcUtil::GetFileRecords(const yxString& infoPath, std::vector<kelsFILE_RECORD>& out)
{
    yxString absolute;
    yxString text;
    yxcMarkup markup;
    if (!yxcPathUtil::GetAbsolutePathName(infoPath, absolute) || !ReadKelInfoFile(absolute, text) ||
        !markup.XmlLoadMemory(std::move(text)) || !markup.FindFirstNode(kelNODE_NAME_POLICY, "", "") ||
        !_kelfMoveToFirstDirectory(markup)) {
        return false;
    }
    const yxString base = yxcPathUtil::GetDirectoryName(absolute);
    std::vector<kelsFILE_RECORD> records;
    do {
        if (!ReadFolder(markup, base, records)) {
            return false;
        }
    } while (markup.FindNextNode());
    out = std::move(records);
    return true;
}

bool kelcUtil::CreateKelInfo(const yxString& infoPath, const yxString& version,
                             const std::vector<kelsFILE_RECORD>& records)
{
    // Readers fail on a folder entry without files, so an empty list has no valid document.
    yxString normalized;
    yxcMarkup markup;
    if (records.empty() || !NormalizeVersion(version, normalized) ||
        !markup.XmlLoadMemory("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policy/>\n") ||
        !markup.FindFirstNode(kelNODE_NAME_POLICY, "", "") || !markup.InsertChildEnd(kelNODE_NAME_VERSION) ||
        !markup.SetNodeValue(normalized) || !markup.FindParentNode() ||
        !markup.InsertChildEnd(kelNODE_NAME_FILES_INFO)) {
        return false;
    }
    const kelsFILE_RECORD* folder = nullptr;
    for (const kelsFILE_RECORD& record : records) {
        if (folder == nullptr || record.program != folder->program || record.dirPath != folder->dirPath) {
            if ((folder != nullptr && !markup.FindParentNode()) ||
                !markup.InsertChildEnd(kelNODE_NAME_DIR_INFO) ||
                !markup.SetAttribText(kelATTR_NAME_NAME, record.program) ||
                !markup.SetAttribText(kelATTR_NAME_PATH, record.dirPath)) {
                return false;
            }
            folder = &record;
        }
        yxString fileVersion = normalized;
        if (!record.version.empty() && !NormalizeVersion(record.version, fileVersion)) {
            return false;
        }
        if (!markup.InsertChildEnd(kelNODE_NAME_FILE_INFO) ||
            !markup.SetAttribText(kelATTR_NAME_NAME, record.name) ||
            !markup.SetAttribText(kelATTR_NAME_HASH, record.hash) ||
            (!record.subHash.empty() && !markup.SetAttribText(kelATTR_NAME_SUB_HASH, record.subHash)) ||
            !markup.SetAttribText(kelATTR_NAME_VERSION, fileVersion) || !markup.FindParentNode()) {
            return false;
        }
    }
    return _kelfCreateInfoDocument(m_pCrypto, markup, infoPath);
}

bool kelcUtil::IsHashAccepted(const kelsFILE_RECORD& record, const yxString& actual)
{
    return _kelfHashAccepted(record.hash, record.subHash, actual);
}
