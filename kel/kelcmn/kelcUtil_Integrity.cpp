// The integrity check: is an installed file the one the information file records?
#include "kelcUtil.h"

#include "kelDefine.h"
#include "kelcUtil_Document.h"

using yx::cmn::yxString;

bool kelcUtil::CheckIntegrity(const yxString& path, const yxString& program)
{
    kel::cmn::kelsINFO_DOCUMENT doc;
    if (!kel::cmn::_kelfOpenInfoDocument(m_pCrypto, path, doc)) {
        return false;
    }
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
    return kel::cmn::_kelfEntryHashMatches(doc);
}
