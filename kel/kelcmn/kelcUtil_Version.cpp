// Per-file version records of the information file.
#include "kelcUtil.h"

#include "kelDefine.h"
#include "kelcInfoFile.h"
#include "kelcInfoWalk.h"
#include "yxCore/yxcStringList.h"
#include "yxCore/yxcStringUtil.h"

using yx::cmn::yxcStringList;
using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;
using namespace kel::cmn;

namespace {

constexpr int32_t kVersionFields = 4;

struct kelsVERSION {
    uint32_t fields[kVersionFields] = {0, 0, 0, 0};
    int32_t parts = 0; // how many "."-separated parts the text had
};

// Missing parts are 0, parts that are not numbers are 0, parts after the fourth are ignored.
kelsVERSION ParseVersion(const yxString& text)
{
    yxcStringList list;
    list.SetText(text, ".");
    kelsVERSION version;
    version.parts = list.GetCount();
    for (int32_t i = 0; i < kVersionFields && i < version.parts; ++i) {
        version.fields[i] = yxcStringUtil::ToyxUInt32(list.GetString(i), yx::cmn::yxNUMBASE_DEC);
    }
    return version;
}

// Fields are unsigned: printed as such, so a large field never turns into a negative text.
yxString FormatVersion(const kelsVERSION& version)
{
    return yxcStringUtil::Format("%04u.%04u.%04u.%04u", version.fields[0], version.fields[1],
                                 version.fields[2], version.fields[3]);
}

// The name a new entry gets under the folder entry whose path is dirPath: the rest of the
// file's path after that folder. False when the file does not lie below it, since an entry
// named otherwise would never be found again.
bool NameBelowDirectory(const yxString& filePath, const yxString& dirPath, yxString& name)
{
    if (dirPath.empty()) {
        name = filePath;
        return true;
    }
    const size_t at = filePath.find(dirPath);
    if (at == yxString::npos) {
        return false;
    }
    name = filePath.substr(at + dirPath.size());
    return true;
}

// Opens the document and walks it to the file's entry by its resolved path.
keleEntrySearch FindExactEntry(const kelcInfoFile& info, const yxString& path, const yxString& program,
                               kelsINFO_DOCUMENT& doc)
{
    if (!info.OpenFor(path, doc)) {
        return keleEntrySearch::Failed;
    }
    return _kelfFindFileEntry(doc, program, keleEntryMatch::Exact);
}

} // namespace

bool kelcUtil::GetVersion(const yxString& path, const yxString& program, yxString& out)
{
    // A version is only vouched for while the file is still the one recorded.
    kelsINFO_DOCUMENT doc;
    if (!InfoFile().OpenFor(path, doc) ||
        !FindVouchingNode(doc, program, keleEntryMatch::Exact, doc.filePath, nullptr)) {
        return false;
    }
    if (doc.IsInfoFile()) {
        // An element without text leaves out as it was and still answers true.
        doc.markup.GetNodeValue(out);
        return true;
    }
    return doc.markup.GetAttribText(kelATTR_NAME_VERSION, out);
}

bool kelcUtil::SetVersion(const yxString& path, const yxString& program, const yxString& version)
{
    const kelsVERSION parsed = ParseVersion(version);
    if (parsed.parts < kVersionFields) {
        return false;
    }
    kelsINFO_DOCUMENT doc;
    switch (FindExactEntry(InfoFile(), path, program, doc)) {
    case keleEntrySearch::NoFolder:
    case keleEntrySearch::Failed:
        return false;
    case keleEntrySearch::Found:
        break;
    case keleEntrySearch::Exhausted: {
        yxString dirPath;
        yxString name;
        if (!doc.markup.GetAttribText(kelATTR_NAME_PATH, dirPath) ||
            !NameBelowDirectory(doc.filePath, dirPath, name) ||
            !doc.markup.InsertChildEnd(kelNODE_NAME_FILE_INFO) ||
            !doc.markup.SetAttribText(kelATTR_NAME_NAME, name)) {
            return false;
        }
        break;
    }
    }
    if (!doc.markup.SetAttribText(kelATTR_NAME_VERSION, FormatVersion(parsed)) ||
        !doc.markup.SetAttribText(kelATTR_NAME_HASH, GetFileHash(doc.filePath))) {
        return false;
    }
    return InfoFile().Store(doc);
}

bool kelcUtil::RemoveVersion(const yxString& path, const yxString& program)
{
    kelsINFO_DOCUMENT doc;
    switch (FindExactEntry(InfoFile(), path, program, doc)) {
    case keleEntrySearch::NoFolder:
    case keleEntrySearch::Failed:
        return false;
    case keleEntrySearch::Exhausted:
        // Nothing recorded, nothing to remove, nothing written.
        return true;
    case keleEntrySearch::Found:
        break;
    }
    if (!doc.markup.RemoveCurrentNode()) {
        return false;
    }
    return InfoFile().Store(doc);
}

bool kelcUtil::FileVersionUp(const yxString& path, keleVersionType type, const yxString& program)
{
    yxString recorded;
    if (!GetVersion(path, program, recorded)) {
        return false;
    }
    kelsVERSION version = ParseVersion(recorded);
    if (static_cast<uint32_t>(type) < kVersionFields) {
        ++version.fields[type];
    }
    return SetVersion(path, program, FormatVersion(version));
}

bool kelcUtil::NormalizeVersion(const yxString& version, yxString& out)
{
    const kelsVERSION parsed = ParseVersion(version);
    if (parsed.parts < kVersionFields) {
        return false;
    }
    out = FormatVersion(parsed);
    return true;
}
