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
};

struct yxsSignRequest {
    std::string file;        // rewritten in place (atomically, keeping its permission bits)
    std::string output;      // where the signed copy goes instead, when not empty; file is left alone
    std::string keyPem;      // private key of the leaf, PEM
    std::string chainPem;    // leaf first, then the intermediates, PEM
    std::string identifier;  // the signing identifier
    std::string requirement; // the designated requirement; empty = yxfDefaultRequirement
    bool replace = false;    // replace an existing signature instead of refusing
};

// Signs the file: original bytes, then the block, then the trailer.
yxeSignerStatus yxfSignFile(const yxsSignRequest& request);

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
