// Shared by the kelcUtil sources only: opening the information document for an installed file,
// walking it to a file's entry, and writing it back.
#pragma once

#include "kelcUtil.h"
#include "yxCore/yxfCore.h"
#include "yxXml/yxcMarkup.h"

class kelcCrypto;

namespace yx {
namespace plat {
class yxcTrustedOwners;
} // namespace plat
} // namespace yx

namespace kel {
namespace cmn {

// The document of one information file, opened for one installed file.
struct kelsINFO_DOCUMENT {
    yx::cmn::yxcMarkup markup;  // cursor on "policy" once opened
    yx::cmn::yxString filePath; // the installed file, resolved
    yx::cmn::yxString infoPath; // the information file that was read
};

// How a file entry's full path is matched against the installed file.
enum keleEntryMatch {
    // Either text contains the other, ignoring case: what the integrity check accepts.
    kelENTRY_MATCH_CONTAINS,
    // The entry's path, resolved, names the installed file, ignoring case.
    kelENTRY_MATCH_EXACT,
};

enum keleEntrySearch {
    kelENTRY_FOUND,     // the cursor is on the file entry
    kelENTRY_EXHAUSTED, // every folder entry scanned; the cursor is on the last one scanned
    kelENTRY_FAILED,    // the document's layout stopped the walk
};

// The information file for path: "kelinfo.yxc" in its folder or up to four folders above,
// resolved; kelINFO_PATH when none holds one. With trust, every folder passed and the file
// found must be trusted by owners, or the lookup fails.
bool _kelfLocateInfoFile(const yx::cmn::yxString& path, const yx::plat::yxcTrustedOwners* trust,
                         yx::cmn::yxString& found, kelsINTEGRITY_TRACE* trace = nullptr);

// Reads and decrypts the information file at path within its bounds: a regular file (never
// opened otherwise, so a FIFO or device cannot block), at most kelINFO_FILE_MAX bytes, whose
// text nests elements at most kelINFO_NESTING_MAX deep.
bool _kelfReadInfoText(kelcCrypto* crypto, const yx::cmn::yxString& path, yx::cmn::yxString& text,
                       kelsINTEGRITY_TRACE* trace = nullptr);

// Resolves path (failing when it does not exist, before anything else is read), then
// decrypts and parses its information file and puts the cursor on "policy".
bool _kelfOpenInfoDocument(kelcCrypto* crypto, const yx::plat::yxcTrustedOwners* trust,
                           const yx::cmn::yxString& path, kelsINFO_DOCUMENT& doc,
                           kelsINTEGRITY_TRACE* trace = nullptr);

// True when the file is the information file itself.
bool _kelfIsInfoFile(const kelsINFO_DOCUMENT& doc);

// Moves the cursor from "policy" to the first folder entry of the first "files_info".
bool _kelfMoveToFirstDirectory(yx::cmn::yxcMarkup& markup);

// The path a file entry names: base folder, the folder entry's path, the file entry's name.
yx::cmn::yxString _kelfComposeEntryPath(const yx::cmn::yxString& base, const yx::cmn::yxString& dirPath,
                                        const yx::cmn::yxString& name);

// Walks the folder entries from the cursor to the entry of doc.filePath. An empty program
// accepts every folder entry.
keleEntrySearch _kelfFindFileEntry(kelsINFO_DOCUMENT& doc, const yx::cmn::yxString& program,
                                   keleEntryMatch match);

// The recorded hash test of the file entry under the cursor against actual, the installed
// file's SHA-256. The callers hash (only once the entry is found: it is the costly part), since
// only they know which bytes count: the file at a path, or a descriptor they hold open. With
// trace, the recorded and actual hashes are kept there, and why the test failed.
bool _kelfEntryHashMatches(const kelsINFO_DOCUMENT& doc, const yx::cmn::yxString& actual,
                           kelsINTEGRITY_TRACE* trace = nullptr);

// Records in trace (when given) that the check stopped at stage, and why; false.
bool _kelfTraceStop(kelsINTEGRITY_TRACE* trace, keleIntegrityStage stage, const yx::cmn::yxString& fault);

// The hash test of the integrity check: hash, else a non-empty subHash, equals actual ignoring case.
bool _kelfHashAccepted(const yx::cmn::yxString& hash, const yx::cmn::yxString& subHash,
                       const yx::cmn::yxString& actual);

// Prints, encrypts and atomically replaces the information file: on any failure the file
// on disk is the one that was there before.
bool _kelfStoreInfoDocument(kelcCrypto* crypto, kelsINFO_DOCUMENT& doc);

// The same for a new document: infoPath need not exist yet (its folder must).
bool _kelfCreateInfoDocument(kelcCrypto* crypto, yx::cmn::yxcMarkup& markup,
                             const yx::cmn::yxString& infoPath);

} // namespace cmn
} // namespace kel
