// The integrity check: is an installed file the one the information file records?
#include "kelcUtil.h"

#include "kelDefine.h"
#include "kelcUtil_Document.h"

#include <string>

using yx::cmn::yxString;

namespace {

// hashSource: where the installed file's bytes are read for its hash.
bool CheckDocument(kel::cmn::kelsINFO_DOCUMENT& doc, const yxString& program, const yxString& hashSource,
                   kel::cmn::kelsINTEGRITY_TRACE* trace)
{
    using namespace kel::cmn;
    // The information file cannot record its own hash; it vouches for itself by its version.
    if (_kelfIsInfoFile(doc)) {
        return doc.markup.FindChildNode(kelNODE_NAME_VERSION, "", "") ||
               _kelfTraceStop(trace, kelINTEGRITY_ENTRY, "the information file records no version");
    }
    if (!_kelfMoveToFirstDirectory(doc.markup)) {
        return _kelfTraceStop(trace, kelINTEGRITY_ENTRY, "the information file records no folder entry");
    }
    if (_kelfFindFileEntry(doc, program, kelENTRY_MATCH_CONTAINS) != kelENTRY_FOUND) {
        return _kelfTraceStop(trace, kelINTEGRITY_ENTRY,
                              "the information file has no entry for " + doc.filePath + " under program " +
                                  (program.empty() ? yxString("(any)") : program));
    }
    if (!_kelfEntryHashMatches(doc, kelcUtil::GetFileHash(hashSource), trace)) {
        return false;
    }
    if (trace != nullptr) {
        trace->stage = kelINTEGRITY_PASSED;
        trace->fault.clear();
    }
    return true;
}

} // namespace

bool kelcUtil::CheckIntegrity(const yxString& path, const yxString& program)
{
    kel::cmn::kelsINFO_DOCUMENT doc;
    return kel::cmn::_kelfOpenInfoDocument(m_pCrypto, m_pTrust, path, doc) &&
           CheckDocument(doc, program, doc.filePath, nullptr);
}

bool kelcUtil::CheckOpenFileIntegrity(const yxString& path, int fd, const yxString& program,
                                      kel::cmn::kelsINTEGRITY_TRACE* trace)
{
    if (fd < 0) {
        return kel::cmn::_kelfTraceStop(trace, kel::cmn::kelINTEGRITY_LOCATE, "the file is not open");
    }
    kel::cmn::kelsINFO_DOCUMENT doc;
    // The descriptor's own link reaches the open file, not whatever path names now.
    const yxString held = "/proc/self/fd/" + std::to_string(fd);
    return kel::cmn::_kelfOpenInfoDocument(m_pCrypto, m_pTrust, path, doc, trace) &&
           CheckDocument(doc, program, held, trace);
}
