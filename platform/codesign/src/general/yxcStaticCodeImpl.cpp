/*
 * Create snapshots the file and decodes the code directory from the CMS content. Verify checks
 * signature and chain against the anchor, then matches the snapshot's SHA-256 to the directory's.
 * CopyClaimedInformation reports the block's claims without verifying.
 */
#include "yxcStaticCodeImpl.h"

#include "yxCmsBlock.h"

#include <openssl/crypto.h>

#include <vector>

namespace yx {
namespace plat {

yxeSignStatus yxcStaticCodeImpl::Create(int fd, bool keepCopy, std::unique_ptr<yxcStaticCodeImpl>& out)
{
    std::unique_ptr<yxcStaticCodeImpl> impl(new yxcStaticCodeImpl);
    // out is assigned only on Ok, so a failed Create leaves the caller's pointer as it was.
    const yxeSignStatus status = impl->m_snapshot.Read(fd, keepCopy);
    if (status != yxeSignStatus::Ok)
        return status;
    std::vector<uint8_t> content;
    if (!yxfCmsContent(impl->m_snapshot.Block(), content) ||
        !yxfDecodeCodeDirectory(content.data(), content.size(), impl->m_directory))
        return yxeSignStatus::Malformed;
    out = std::move(impl);
    return yxeSignStatus::Ok;
}

yxeSignStatus yxcStaticCodeImpl::Verify(yxsSigningFacts& facts, X509* anchor) const
{
    // yxfCmsVerify fills facts.chain and facts.anchored; the identifier is added only once the
    // hash also matches.
    const yxeSignStatus status = yxfCmsVerify(m_snapshot.Block(), facts.chain, facts.anchored, anchor);
    if (status != yxeSignStatus::Ok)
        return status;
    // Ties the bytes read to the hash in the decoded directory; CRYPTO_memcmp's time does not
    // depend on where they differ.
    if (CRYPTO_memcmp(m_snapshot.Sha256(), m_directory.sha256, yxSHA256_SIZE) != 0)
        return yxeSignStatus::HashMismatch;
    facts.identifier = m_directory.identifier;
    return yxeSignStatus::Ok;
}

yxeSignStatus yxcStaticCodeImpl::CheckValidity(const std::string& requirement, X509* anchor) const
{
    yxcRequirement parsed;
    // Parsing first reports a malformed requirement without any signature work.
    if (!parsed.Parse(requirement))
        return yxeSignStatus::BadRequirement;
    yxsSigningFacts facts;
    const yxeSignStatus status = Verify(facts, anchor);
    if (status != yxeSignStatus::Ok)
        return status;
    return parsed.Evaluate(facts) ? yxeSignStatus::Ok : yxeSignStatus::RequirementFailed;
}

yxeSignStatus yxcStaticCodeImpl::CopySigningInformation(yxSigningInformation& info) const
{
    yxsSigningFacts facts;
    // A null anchor selects the build's own.
    const yxeSignStatus status = Verify(facts, nullptr);
    if (status != yxeSignStatus::Ok)
        return status;
    // Built in a local so info stays untouched when verification fails.
    yxSigningInformation result;
    result[yxSIGN_INFO_IDENTIFIER] = m_directory.identifier;
    result[yxSIGN_INFO_REQUIREMENTS] = m_directory.requirements;
    // The team is the leaf's organisational unit, when it names exactly one.
    if (!facts.chain.empty() && facts.chain[0].subjectOUs.size() == 1)
        result[yxSIGN_INFO_TEAMID] = facts.chain[0].subjectOUs[0];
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
    // Unverified claims; when they cannot be read, only identifier and requirements are reported.
    if (yxfCmsClaimedSigner(m_snapshot.Block(), subject, ous)) {
        result[yxSIGN_INFO_SIGNER] = subject;
        if (ous.size() == 1)
            result[yxSIGN_INFO_TEAMID] = ous[0];
    }
    info = std::move(result);
}

} // namespace plat
} // namespace yx
