// Walking an information document's entries: the one place that knows how folder entries hold
// file entries, and where a folder's file entries end. The integrity check, the version records
// and the record list all walk through here, so they all take the same document the same way.
#pragma once

#include "kelcInfoFile.h"
#include "kelcUtilTypes.h"
#include "yxCore/yxfCore.h"
#include "yxXml/yxcMarkup.h"

#include <functional>

namespace kel {
namespace cmn {

enum class keleEntrySearch {
    Found,     // the visitor stopped the walk: the cursor is on that file entry
    Exhausted, // every folder entry walked; the cursor is on the last one walked
    NoFolder,  // the document records no folder entry
    Failed,    // the document's layout stopped the walk
};

// How a file entry's full path is matched against the installed file.
enum class keleEntryMatch {
    // Either text contains the other, ignoring case: what the integrity check accepts.
    Contains,
    // The entry's path, resolved, names the installed file, ignoring case.
    Exact,
};

// Called with the cursor on each file entry and entry's program, dirPath, name and path filled
// in (the rest left empty); true stops the walk there.
using kelfEntryVisitor = std::function<bool(const kelsFILE_RECORD& entry)>;

// Walks doc from its "policy" through the folder entries of the first "files_info" and the file
// entries of each, in document order. A non-empty program walks only the folder entries of that
// name (ignoring case). A folder entry without a path or without file entries (or, with a
// program, without a name) fails the walk; a file entry without a name (a comment, say) ends its
// folder. Entry paths are composed from the information file's folder.
keleEntrySearch _kelfWalkEntries(kelsINFO_DOCUMENT& doc, const yx::cmn::yxString& program,
                                 const kelfEntryVisitor& visit);

// Walks to the entry of doc.filePath.
keleEntrySearch _kelfFindFileEntry(kelsINFO_DOCUMENT& doc, const yx::cmn::yxString& program,
                                   keleEntryMatch match);

// The hash, sub-hash and version the file entry under the cursor records, into entry (each left
// as it was when the entry records none); false when it records no hash.
bool _kelfReadEntryHashes(const yx::cmn::yxcMarkup& markup, kelsFILE_RECORD& entry);

// The recorded hash test of the file entry under the cursor against actual, the installed
// file's SHA-256. The callers hash (only once the entry is found: it is the costly part), since
// only they know which bytes count: the file at a path, or a descriptor they hold open. With
// trace, the recorded and actual hashes are kept there, and why the test failed.
bool _kelfEntryHashMatches(const kelsINFO_DOCUMENT& doc, const yx::cmn::yxString& actual,
                           kelsINTEGRITY_TRACE* trace = nullptr);

// The hash test of the integrity check: the record's hash, else its non-empty sub-hash, equals
// actual ignoring case.
bool _kelfHashAccepted(const kelsFILE_RECORD& record, const yx::cmn::yxString& actual);

} // namespace cmn
} // namespace kel
