// The integrity check: is an installed file the one the information file records?
#include "kelcUtil.h"

#include "kelDefine.h"
#include "kelcUtil_Document.h"

#include <string>

using yx::cmn::yxString;

namespace {

// hashSource: where the installed file's bytes are read for its hash.
bool CheckDocument(kel::cmn::kelsINFO_DOCUMENT& doc, const yxString& program, const yxString& hashSource)
{
    // The information file cannot record its own hash; it vouches for itself by its version.
    if (kel::cmn::_kelfIsInfoFile(doc)) {
        return doc.markup.FindChildNode(kel::cmn::kelNODE_NAME_VERSION, "", "");
    }
    if (!kel::cmn::_kelfMoveToFirstDirectory(doc.markup)) {
        return false;
    }
    if (kel::cmn::_kelfFindFileEntry(doc, program, kel::cmn::kelENTRY_MATCH_CONTAINS) !=
        kel::cmn::kelENTRY_FOUND) {
        return false;
    }
    return kel::cmn::_kelfEntryHashMatches(doc, kelcUtil::GetFileHash(hashSource));
}

} // namespace

bool kelcUtil::CheckIntegrity(const yxString& path, const yxString& program)
{
    kel::cmn::kelsINFO_DOCUMENT doc;
    return kel::cmn::_kelfOpenInfoDocument(m_pCrypto, m_pTrust, path, doc) &&
           CheckDocument(doc, program, doc.filePath);
}

bool kelcUtil::CheckOpenFileIntegrity(const yxString& path, int fd, const yxString& program)
{
    if (fd < 0) {
        return false;
    }
    kel::cmn::kelsINFO_DOCUMENT doc;
    // The descriptor's own link reaches the open file, not whatever path names now.
    const yxString held = "/proc/self/fd/" + std::to_string(fd);
    return kel::cmn::_kelfOpenInfoDocument(m_pCrypto, m_pTrust, path, doc) &&
           CheckDocument(doc, program, held);
}
