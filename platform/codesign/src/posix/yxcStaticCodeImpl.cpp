/*
 * Builds a checkable view of one signed file and answers questions about it. Create reads the
 * trailer and block through a yxcFileSnapshot, decodes the CMS block and the code directory it
 * carries, and with keepCopy also copies and hashes the whole file at once. Each check then goes
 * through Verify, which takes the signature and chain first, then the timestamp and validity
 * dates, then the requirement, and only last the signed length and the hash of the original bytes.
 * CopyClaimedInformation and CopyClaimedDescription read the block without verifying anything.
 */
#include "yxcStaticCodeImpl.h"

#include "yxCmsBlock.h"
#include "yxOpenSslFree.h"
#include "yxTrustAnchor.h"
#include "yxValidityDates.h"

#include <openssl/crypto.h>

#include <ctime>
#include <vector>

namespace yx {
namespace plat {

yxeSignStatus yxcStaticCodeImpl::Create(int fd, bool keepCopy, std::unique_ptr<yxcStaticCodeImpl>& out)
{
    std::unique_ptr<yxcStaticCodeImpl> impl(new yxcStaticCodeImpl);
    // NoFile and NoSignature from the snapshot are passed on unchanged.
    yxeSignStatus status = impl->m_snapshot.ReadBlock(fd);
    if (status != yxeSignStatus::Ok) {
        return status;
    }
    std::vector<uint8_t> content;
    if (!impl->m_cms.Decode(impl->m_snapshot.Block()) || !impl->m_cms.Content(content)) {
        return yxeSignStatus::Malformed;
    }
    switch (yxfDecodeCodeDirectory(content.data(), content.size(), impl->m_directory)) {
    case yxeCodeDirectoryDecode::Ok:
        break;
    // Kept apart from Malformed so a caller can tell a file that must be signed again from a
    // damaged one.
    case yxeCodeDirectoryDecode::OlderLayout:
        return yxeSignStatus::OlderLayout;
    case yxeCodeDirectoryDecode::Bad:
        return yxeSignStatus::Malformed;
    }
    // The copy is what a caller loads, so it is made now, whatever the checks will say; a file
    // checked in place is hashed only after everything else has passed.
    if (keepCopy) {
        status = impl->m_snapshot.Copy();
        if (status != yxeSignStatus::Ok) {
            return status;
        }
    }
    // out is set only here; every earlier return leaves it untouched and frees impl.
    out = std::move(impl);
    return yxeSignStatus::Ok;
}

yxeSignStatus yxcStaticCodeImpl::Verify(const yxcRequirement* requirement, yxsSigningFacts& facts,
                                        X509* anchor, const yxsCheckOptions& options, std::string* why) const
{
    // Fills facts.chain and facts.anchored, which the date and requirement steps below read.
    yxeSignStatus status = m_cms.Verify(facts.chain, facts.anchored, anchor);
    if (status != yxeSignStatus::Ok) {
        return status;
    }
    // Dates are judged against the current time unless a trusted timestamp replaces it below.
    int64_t when = static_cast<int64_t>(std::time(nullptr));
    if (!options.timestampAnchorPem.empty()) {
        std::unique_ptr<X509, CertFree> tsaAnchor(yxfReadCertificatePem(options.timestampAnchorPem));
        int64_t stamped = 0;
        switch (m_cms.CheckTimestamp(tsaAnchor.get(), stamped)) {
        case yxeTimestampCheck::Absent:
            break;
        case yxeTimestampCheck::Valid:
            when = stamped; // a trusted authority vouches that the signature existed then
            break;
        case yxeTimestampCheck::Invalid:
            return yxeSignStatus::BadTimestamp;
        }
    }
    if (options.flags & yxSIGN_CHECK_CONSIDER_EXPIRATION) {
        const std::string outside = yxfChainOutsideValidity(facts.chain, when);
        // A non-empty text names what lies outside its dates and becomes the reason given through
        // why.
        if (!outside.empty()) {
            if (why != nullptr) {
                *why = outside;
            }
            return yxeSignStatus::OutsideValidity;
        }
    }
    // Set before Evaluate so the requirement sees the signed identifier.
    facts.identifier = m_directory.identifier;
    if (requirement && !requirement->Evaluate(facts)) {
        if (why != nullptr) {
            *why = "the signature is valid but does not meet the requirement: the clause \"" +
                   requirement->FailedClause(facts) + "\" does not hold";
        }
        return yxeSignStatus::RequirementFailed;
    }
    // A length that differs cannot give a matching hash, so the file is not read at all. E.g. a
    // directory that signed 4096 bytes and a block placed at 4100 fail here.
    if (m_directory.signedLength != m_snapshot.OriginalLength()) {
        return yxeSignStatus::HashMismatch;
    }
    uint8_t sha256[yxSHA256_SIZE];
    // With a copy this returns the hash Copy computed; without one it reads the whole file now,
    // the costliest step, which is why it comes last.
    status = m_snapshot.Hash(sha256);
    if (status != yxeSignStatus::Ok) {
        return status;
    }
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    if (CRYPTO_memcmp(sha256, m_directory.sha256, yxSHA256_SIZE) != 0) {
        return yxeSignStatus::HashMismatch;
    }
    return yxeSignStatus::Ok;
}

yxeSignStatus yxcStaticCodeImpl::CheckValidity(const std::string& requirement, X509* anchor) const
{
    // Default options: no expiration check and no timestamp, which is what "validity dates are not
    // judged" means.
    return CheckValidity(requirement, anchor, yxsCheckOptions());
}

yxeSignStatus yxcStaticCodeImpl::CheckValidity(const std::string& requirement, X509* anchor,
                                               const yxsCheckOptions& options, std::string* why) const
{
    yxcRequirement parsed;
    size_t errorAt = 0;
    if (!parsed.Parse(requirement, &errorAt)) {
        if (why != nullptr) {
            *why = yxfRequirementSyntaxError(requirement, errorAt);
        }
        return yxeSignStatus::BadRequirement;
    }
    yxsSigningFacts facts;
    return Verify(&parsed, facts, anchor, options, why);
}

yxeSignStatus yxcStaticCodeImpl::CopySigningInformation(yxSigningInformation& info) const
{
    yxsSigningFacts facts;
    // No requirement and the build's anchor: information is given only for a signature that
    // verifies and a file whose hash matches.
    const yxeSignStatus status = Verify(nullptr, facts, nullptr, yxsCheckOptions());
    if (status != yxeSignStatus::Ok) {
        return status;
    }
    yxSigningInformation result;
    result[yxSIGN_INFO_IDENTIFIER] = m_directory.identifier;
    result[yxSIGN_INFO_REQUIREMENTS] = m_directory.requirements;
    // The team is the leaf's first organisational unit; later ones name departments and the like.
    if (!facts.chain.empty() && !facts.chain[0].subjectOUs.empty()) {
        result[yxSIGN_INFO_TEAMID] = facts.chain[0].subjectOUs[0];
    }
    // info is replaced only on success; on failure the caller's map stays as it was.
    info = std::move(result);
    return yxeSignStatus::Ok;
}

void yxcStaticCodeImpl::CopyClaimedInformation(yxSigningInformation& info) const
{
    yxSigningInformation result;
    result[yxSIGN_INFO_IDENTIFIER] = m_directory.identifier;
    result[yxSIGN_INFO_REQUIREMENTS] = m_directory.requirements;
    std::string subject;
    std::vector<std::string> ous;
    // Read from the block without verification; the signer and team are set only when the block
    // yields a subject.
    if (yxfCmsClaimedSigner(m_snapshot.Block(), subject, ous)) {
        result[yxSIGN_INFO_SIGNER] = subject;
        if (!ous.empty()) {
            result[yxSIGN_INFO_TEAMID] = ous[0];
        }
    }
    info = std::move(result);
}

void yxcStaticCodeImpl::CopyClaimedDescription(yxsSignatureDescription& description) const
{
    // Reset first so fields yxfCmsDescribe leaves unfilled do not keep the caller's old values.
    description = yxsSignatureDescription();
    yxfCmsDescribe(m_snapshot.Block(), description);
}

} // namespace plat
} // namespace yx
