// The signature block: DER CMS SignedData carrying the code directory and the signer's chain.
#pragma once

#include "plat/yxcCodeSign.h"
#include "yxRequirement.h"

#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

// The embedded content of a block, without checking any signature. False for anything but
// exactly one DER SignedData with one signer and embedded data content.
bool yxfCmsContent(const std::vector<uint8_t>& der, std::vector<uint8_t>& content);

// Verifies the block's signature over its content (SHA-2 digests only) and the signer's chain
// to the build's trust anchor (leaf usable for code signing), or to anchor when it is given.
// On Ok, chain holds the facts of the verified chain, leaf first, and anchored whether it ends
// in the anchor.
yxeSignStatus yxfCmsVerify(const std::vector<uint8_t>& der, std::vector<yxsCertFacts>& chain, bool& anchored,
                           X509* anchor = nullptr);

// The embedded certificate of the block's signer, unverified: its subject on one line and its
// organisational units. False when the block carries no certificate for its signer.
bool yxfCmsClaimedSigner(const std::vector<uint8_t>& der, std::string& subject, std::vector<std::string>& ous);

// A DER block signed by key for leaf, carrying leaf and extra (the rest of the chain).
bool yxfCmsSign(EVP_PKEY* key, X509* leaf, STACK_OF(X509)* extra, const std::vector<uint8_t>& content,
                std::vector<uint8_t>& der);

} // namespace plat
} // namespace yx
