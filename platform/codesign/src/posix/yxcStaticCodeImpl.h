// The state behind yxcStaticCode: one snapshot of a signed file and its decoded block.
#pragma once

#include "plat/yxcCodeSign.h"
#include "yxCmsBlock.h"
#include "yxCodeDirectory.h"
#include "yxFileSnapshot.h"
#include "yxRequirement.h"

#include <openssl/types.h>

#include <memory>
#include <string>

namespace yx {
namespace plat {

class yxcStaticCodeImpl {
public:
    // keepCopy: read and hash the whole file now, keeping the bytes in a sealed memory file
    // (VerifiedFd). Without it only the trailer and block are read now and the original bytes
    // are hashed from fd by each check, once everything cheaper has passed: fd must then stay
    // open for the object's life.
    static yxeSignStatus Create(int fd, bool keepCopy, std::unique_ptr<yxcStaticCodeImpl>& out);

    // anchor: the build's when null. Validity dates are not judged.
    yxeSignStatus CheckValidity(const std::string& requirement, X509* anchor) const;
    // anchor: the build's when null; options.anchorPem is the caller's business. why (may be
    // null): as yxcStaticCode::CheckValidityWithOptions writes it.
    yxeSignStatus CheckValidity(const std::string& requirement, X509* anchor, const yxsCheckOptions& options,
                                std::string* why = nullptr) const;
    yxeSignStatus CopySigningInformation(yxSigningInformation& info) const;
    void CopyClaimedInformation(yxSigningInformation& info) const;
    void CopyClaimedDescription(yxsSignatureDescription& description) const;
    int VerifiedFd() const { return m_snapshot.Fd(); }

private:
    // Signature and chain (to anchor, the build's when null), validity dates (when options ask),
    // the requirement (when given), signed length and hash; on Ok, what the signature
    // establishes. why (may be null) gets a sentence on OutsideValidity and RequirementFailed,
    // and is left alone otherwise.
    yxeSignStatus Verify(const yxcRequirement* requirement, yxsSigningFacts& facts, X509* anchor,
                         const yxsCheckOptions& options, std::string* why = nullptr) const;

    yxcFileSnapshot m_snapshot;
    yxcCmsBlock m_cms;
    yxsCodeDirectory m_directory;
};

} // namespace plat
} // namespace yx
