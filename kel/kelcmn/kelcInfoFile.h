// The installation-information file: located from the installed file it vouches for, read within
// its bounds, decrypted, parsed, and written back. Every reader and writer in kelcUtil comes
// through here, so the bounds, the trusted-owner rule and the trace hold for all of them.
#pragma once

#include "kelcUtilTypes.h"
#include "yxCore/yxfCore.h"
#include "yxXml/yxcMarkup.h"

class kelcCrypto;

namespace kel {
namespace cmn {

// The document of one information file, opened for one installed file or by its own path.
struct kelsINFO_DOCUMENT {
    yx::cmn::yxcMarkup markup;  // cursor on "policy" once opened
    yx::cmn::yxString filePath; // the installed file, resolved ("" when opened by its own path)
    yx::cmn::yxString infoPath; // the information file that was read, resolved

    // True when the installed file is the information file itself.
    bool IsInfoFile() const;
};

class kelcInfoFile {
public:
    // crypto (none: nothing can be decrypted or written) and trust (none: no owners are checked)
    // stay the caller's.
    kelcInfoFile(kelcCrypto* crypto, const yx::plat::yxcTrustedOwners* trust);

    // The information file for path: "kelinfo.yxc" in its folder or up to four folders above,
    // resolved; kelINFO_PATH when none holds one. No owners are checked.
    static yx::cmn::yxString Locate(const yx::cmn::yxString& path);

    // The decrypted text of the information file that belongs to path.
    bool ReadFor(const yx::cmn::yxString& path, yx::cmn::yxString& text) const;
    // The decrypted text of the information file at infoPath itself (no lookup); with trust, only
    // a file it trusts.
    bool Read(const yx::cmn::yxString& infoPath, yx::cmn::yxString& text) const;

    // Resolves path (failing when it does not exist, before anything else is read), then reads
    // and parses its information file and puts the cursor on "policy".
    bool OpenFor(const yx::cmn::yxString& path, kelsINFO_DOCUMENT& doc,
                 kelsINTEGRITY_TRACE* trace = nullptr) const;
    // The information file at infoPath itself, resolved, read as Read reads it and parsed; the
    // cursor on "policy".
    bool Open(const yx::cmn::yxString& infoPath, kelsINFO_DOCUMENT& doc) const;

    // Prints, encrypts and atomically replaces doc's information file: on any failure the file on
    // disk is the one that was there before.
    bool Store(kelsINFO_DOCUMENT& doc) const;
    // The same for a new document: infoPath need not exist yet (its folder must).
    bool Create(yx::cmn::yxcMarkup& markup, const yx::cmn::yxString& infoPath) const;

private:
    // With trust, every folder passed and the file found must be trusted by owners, or the
    // lookup fails.
    bool LocateTrusted(const yx::cmn::yxString& path, yx::cmn::yxString& found,
                       kelsINTEGRITY_TRACE* trace) const;
    // Reads and decrypts the information file at infoPath within its bounds: a regular file
    // (never opened otherwise, so a FIFO or device cannot block), at most kelINFO_FILE_MAX bytes,
    // whose text nests elements at most kelINFO_NESTING_MAX deep.
    bool ReadText(const yx::cmn::yxString& infoPath, yx::cmn::yxString& text,
                  kelsINTEGRITY_TRACE* trace) const;

    kelcCrypto* m_pCrypto;
    const yx::plat::yxcTrustedOwners* m_pTrust;
};

// Records in trace (when given) that the check stopped at stage, and why; false.
bool _kelfTraceStop(kelsINTEGRITY_TRACE* trace, keleIntegrityStage stage, const yx::cmn::yxString& fault);

} // namespace cmn
} // namespace kel
