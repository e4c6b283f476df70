// The integrity check: is an installed file the one the information file records?
#include "kelcUtil.h"

#include "kelDefine.h"
#include "kelcInfoFile.h"
#include "kelcInfoWalk.h"
#include "plat/yxFdIo.h"

#include <string>

using namespace kel::cmn;
using yx::cmn::yxString;

namespace {

bool Passed(kelsINTEGRITY_TRACE* trace)
{
    if (trace != nullptr) {
        trace->stage = keleIntegrityStage::Passed;
        trace->fault.clear();
    }
    return true;
}

} // namespace

bool kelcUtil::FindVouchingNode(kelsINFO_DOCUMENT& doc, const yxString& program, keleEntryMatch match,
                                const yxString& hashSource, kelsINTEGRITY_TRACE* trace)
{
    // The information file cannot record its own hash; it vouches for itself by its version.
    if (doc.IsInfoFile()) {
        return doc.markup.FindChildNode(kelNODE_NAME_VERSION, "", "") ||
               _kelfTraceStop(trace, keleIntegrityStage::Entry, "the information file records no version");
    }
    switch (_kelfFindFileEntry(doc, program, match)) {
    case keleEntrySearch::Found:
        // Hashed only now that the entry is found: it is the costly part.
        return _kelfEntryHashMatches(doc, GetFileHash(hashSource), trace) && Passed(trace);
    case keleEntrySearch::NoFolder:
        return _kelfTraceStop(trace, keleIntegrityStage::Entry,
                              "the information file records no folder entry");
    case keleEntrySearch::Exhausted:
    case keleEntrySearch::Failed:
        break;
    }
    return _kelfTraceStop(trace, keleIntegrityStage::Entry,
                          "the information file has no entry for " + doc.filePath + " under program " +
                              (program.empty() ? yxString("(any)") : program));
}

bool kelcUtil::CheckIntegrity(const yxString& path, const yxString& program)
{
    kelsINFO_DOCUMENT doc;
    return InfoFile().OpenFor(path, doc) &&
           FindVouchingNode(doc, program, keleEntryMatch::Contains, doc.filePath, nullptr);
}

bool kelcUtil::CheckOpenFileIntegrity(const yxString& path, int fd, const yxString& program,
                                      kelsINTEGRITY_TRACE* trace)
{
    if (fd < 0) {
        return _kelfTraceStop(trace, keleIntegrityStage::Locate, "the file is not open");
    }
    kelsINFO_DOCUMENT doc;
    // The open file, not whatever the path names now.
    const yxString held = yx::plat::yxfHeldFilePath(fd);
    return InfoFile().OpenFor(path, doc, trace) &&
           FindVouchingNode(doc, program, keleEntryMatch::Contains, held, trace);
}
