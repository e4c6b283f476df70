// The signature block: DER CMS SignedData carrying the code directory and the signer's chain.
#pragma once

#include "plat/yxcCodeSign.h"
#include "yxRequirement.h"
#include "yxTimestamp.h"

#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct CMS_ContentInfo_st CMS_ContentInfo;

namespace yx {
namespace plat {

// One decoded block, decoded once for both its content and its verification: decoding the
// certificates is as costly as checking the signature.
class yxcCmsBlock {
public:
    yxcCmsBlock();
    ~yxcCmsBlock();
    yxcCmsBlock(const yxcCmsBlock&) = delete;
    yxcCmsBlock& operator=(const yxcCmsBlock&) = delete;

    // False for anything but exactly one DER SignedData with one signer and embedded data content.
    bool Decode(const std::vector<uint8_t>& der);
    bool Content(std::vector<uint8_t>& content) const;
    // As yxfCmsVerify. Calls are serialised: OpenSSL records the signer on the decoded object.
    // anchor: the build's when null.
    yxeSignStatus Verify(std::vector<yxsCertFacts>& chain, bool& anchored, X509* anchor = nullptr) const;
    // The signer's timestamp token against the authority's root anchor (yxfCheckTimestamp).
    yxeTimestampCheck CheckTimestamp(X509* anchor, int64_t& when) const;

private:
    struct CmsFree {
        void operator()(CMS_ContentInfo* p) const;
    };
    std::unique_ptr<CMS_ContentInfo, CmsFree> m_cms;
    mutable std::mutex m_lock;
};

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
bool yxfCmsClaimedSigner(const std::vector<uint8_t>& der, std::string& subject,
                         std::vector<std::string>& ous);

// The certificates (the signer's first) and the signer's claimed signing time, unverified.
// False when the block does not decode.
bool yxfCmsDescribe(const std::vector<uint8_t>& der, yxsSignatureDescription& out);

// A DER block signed by key for leaf, carrying leaf and extra (the rest of the chain), with a
// timestamp from the authority at timestampUrl when it is not empty. why (may be null) gets a
// sentence when the timestamp fails, and only then.
bool yxfCmsSign(EVP_PKEY* key, X509* leaf, STACK_OF(X509)* extra, const std::vector<uint8_t>& content,
                const std::string& timestampUrl, std::vector<uint8_t>& der, std::string* why = nullptr);

// Verifies the block's signature over its content, and nothing else (no chain): for checking
// that a block made elsewhere is whole before it is attached.
bool yxfCmsSignatureHolds(const std::vector<uint8_t>& der);

} // namespace plat
} // namespace yx
