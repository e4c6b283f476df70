// Signing side of the code-signature layer: used by the signing tool, the build and tests.
// The helper only verifies (plat/yxcCodeSign.h).
#pragma once

#include <string>

namespace yx {
namespace plat {

enum class yxeSignerStatus : int {
    Ok = 0,
    BadFile,        // the file is missing, not regular, too large, or cannot be rewritten
    AlreadySigned,  // the file carries a signature and replacing it was not asked for
    BadIdentity,    // the key or chain does not load, or the key is not the leaf's
    BadIdentifier,  // empty, longer than 255, or not printable ASCII without '"' and '\'
    BadRequirement, // the requirement does not parse, or no default can be made (leaf OU)
    Failed,         // signing itself failed
    NotSigned,      // removing: the file carries no signature
    KeyEncrypted,   // the key file is encrypted and no pass phrase was given
    BadPassphrase,  // the pass phrase given does not decrypt the key file
    NoPkcs11,       // a PKCS#11 key, but OpenSSL's pkcs11 engine is not installed
    TokenFailed,    // the PKCS#11 module, token, PIN or key failed
    BadTimestamp,   // the time-stamping authority gave no valid timestamp (see why)
    BadDirectory,   // a prepared file that is not a code directory
    BadBlock,       // attaching: not a signature block, or its signature does not hold
    BlockMismatch,  // attaching: the block signs other bytes than the file's
};

// The signer's key: a PEM file or a PKCS#11 URI (RFC 7512; "module-path", "pin-value" and
// "pin-source" query attributes honoured), and its pass phrase or PIN. Nothing ever prompts.
struct yxsSignerKey {
    std::string key;
    std::string chainPem;       // leaf first, then the intermediates, PEM
    bool hasPassphrase = false; // passphrase is the key file's pass phrase, or the token's PIN
    std::string passphrase;
    std::string timestampUrl; // an RFC 3161 authority (http://) to time-stamp the signature
};

struct yxsSignRequest {
    std::string file;        // rewritten in place (atomically, keeping its permission bits)
    std::string output;      // where the signed copy goes instead, when not empty; file is left alone
    std::string keyPem;      // private key of the leaf: a PEM file or a PKCS#11 URI
    std::string chainPem;    // leaf first, then the intermediates, PEM
    std::string identifier;  // the signing identifier
    std::string requirement; // the designated requirement; empty = yxfDefaultRequirement
    bool replace = false;    // replace an existing signature instead of refusing
    bool hasPassphrase = false;
    std::string passphrase;   // the key file's pass phrase or the token's PIN
    std::string timestampUrl; // time-stamp the signature there, when not empty
};

// Signs the file: original bytes, then the block, then the trailer. why (may be null) gets a
// sentence where the status alone says too little (BadTimestamp: the authority's failure), and
// is left alone otherwise.
yxeSignerStatus yxfSignFile(const yxsSignRequest& request, std::string* why = nullptr);

// Signing in three steps, so that only the small code directory travels to the key:
// 1. the code directory of file (unsigned, or signed: its original bytes count), written to
//    output. requirement empty: the default made from identifier and the team of chainPem's leaf.
yxeSignerStatus yxfPrepareFile(const std::string& file, const std::string& identifier,
                               const std::string& requirement, const std::string& chainPem,
                               const std::string& output);
// 2. the signature block (DER CMS SignedData with the directory embedded) over a prepared
//    directory. `openssl cms -sign -binary -nodetach -nosmimecap -md sha256 -outform DER` makes
//    an equivalent one. why: as yxfSignFile writes it.
yxeSignerStatus yxfSignPrepared(const std::string& directory, const yxsSignerKey& key,
                                const std::string& output, std::string* why = nullptr);
// 3. appends the block to file (into output when not empty) once its signature holds and its
//    directory records exactly file's original bytes; the result is what yxfSignFile makes.
yxeSignerStatus yxfAttachSignature(const std::string& file, const std::string& block,
                                   const std::string& output, bool replace);

// True for a key given as a PKCS#11 URI ("pkcs11:...") rather than a file.
bool yxfIsPkcs11Uri(const std::string& key);

// The designated requirement written by default: the identifier, the anchor, both Developer ID
// markers and the team; the text ends with the team and one closing parenthesis.
std::string yxfDefaultRequirement(const std::string& identifier, const std::string& team);

// Writes file without its signature to output (file itself when output is empty), atomically,
// keeping the permission bits. NotSigned when no block that decodes is appended.
yxeSignerStatus yxfRemoveSignature(const std::string& file, const std::string& output);

const char* yxfSignerStatusName(yxeSignerStatus status);
// The status as a person reads it ("the file is already signed", ...).
const char* yxfSignerStatusMessage(yxeSignerStatus status);

} // namespace plat
} // namespace yx
