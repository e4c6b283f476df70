// The plain types of kelcUtil's interface, apart so that the parts under kelcUtil share them
// without including the class they serve.
#pragma once

#include "plat/yxcTrustedOwners.h"
#include "yxCore/yxfCore.h"

namespace kel {
namespace cmn {

// One file entry of an information file, with the folder entry it belongs to.
struct kelsFILE_RECORD {
    yx::cmn::yxString program; // the folder entry's name
    yx::cmn::yxString dirPath; // the folder entry's path, relative to the information file's folder
    yx::cmn::yxString name;    // the file entry's name, relative to dirPath
    yx::cmn::yxString path;    // the full path the readers compose (read records only)
    yx::cmn::yxString hash;
    yx::cmn::yxString subHash; // empty: none
    yx::cmn::yxString version;
};

// The stages of the integrity check, in the order it makes them.
enum class keleIntegrityStage {
    Locate,  // find the file and its information file (trusted owners on the way)
    Read,    // a regular file, within the size bound
    Decrypt, // decrypts with the module
    Nesting, // within the nesting bound
    Parse,   // a document with its policy element
    Entry,   // a file entry of the program names the file
    Hash,    // the file's SHA-256 is the recorded one
    Passed,
};

// Where an integrity check stopped and why, for people who ask why a file is refused.
struct kelsINTEGRITY_TRACE {
    keleIntegrityStage stage = keleIntegrityStage::Locate;
    yx::cmn::yxString fault;            // the reason, a sentence; "" when it passed
    bool untrusted = false;             // the lookup met a path the trusted owners refuse:
    yx::plat::yxsTrustFault trustFault; // this one
    yx::cmn::yxString infoPath;         // the information file, once located
    yx::cmn::yxString recordedHash;     // the entry's, once found
    yx::cmn::yxString recordedSubHash;  // "" when it records none
    yx::cmn::yxString actualHash;       // the file's, once hashed
};

} // namespace cmn
} // namespace kel
