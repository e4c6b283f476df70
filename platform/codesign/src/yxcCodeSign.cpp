/*
 * Public face of code signing: yxcStaticCode owns a yxcStaticCodeImpl and forwards each check to
 * it, adding what belongs to the caller's side. CreateWithPath opens the path and hands the
 * descriptor to CreateWithFd, which always asks for a sealed copy, so the descriptor can be closed
 * as soon as creation returns. The anchor variants turn PEM text into an X509 that lives only for
 * the one call. The free functions check requirement text and certificate PEM without building an
 * object, and map each status to a short name and a sentence.
 */
#include "plat/yxcCodeSign.h"

#include "posix/yxcStaticCodeImpl.h"

#include "general/yxOpenSslFree.h"
#include "general/yxRequirement.h"
#include "general/yxTrustAnchor.h"

#include <openssl/x509.h>

#include <fcntl.h>
#include <unistd.h>

namespace yx {
namespace plat {

bool yxfCheckRequirementText(const std::string& text, std::string* why)
{
    yxcRequirement parsed;
    size_t errorAt = 0;
    if (parsed.Parse(text, &errorAt)) {
        return true;
    }
    // The message is built only when the caller asks for it.
    if (why != nullptr) {
        *why = yxfRequirementSyntaxError(text, errorAt);
    }
    return false;
}

bool yxfIsCertificatePem(const std::string& pem)
{
    // The certificate is parsed only to learn whether parsing works, so it is freed at once;
    // X509_free accepts null, and the pointer is only compared afterwards.
    X509* cert = yxfReadCertificatePem(pem);
    X509_free(cert);
    return cert != nullptr;
}

// CreateWithFd builds an object only after Create succeeded, so m_pImpl is set for every member
// below.
yxcStaticCode::yxcStaticCode(std::unique_ptr<yxcStaticCodeImpl> impl) : m_pImpl(std::move(impl)) {}

// Defined here, where yxcStaticCodeImpl is complete, since unique_ptr must see the full type to
// delete it.
yxcStaticCode::~yxcStaticCode() = default;

yxeSignStatus yxcStaticCode::CreateWithPath(const std::string& path, std::unique_ptr<yxcStaticCode>& out)
{
    // An empty path fails as NoFile without any open.
    if (path.empty()) {
        return yxeSignStatus::NoFile;
    }
    // O_NONBLOCK: a FIFO planted at the path must not hang the caller; it fails as not regular.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return yxeSignStatus::NoFile;
    }
    const yxeSignStatus status = CreateWithFd(fd, out);
    // Closing at once is fine because CreateWithFd keeps a sealed copy: after Create, hashing uses
    // the copy's stored hash and not fd.
    close(fd);
    return status;
}

yxeSignStatus yxcStaticCode::CreateWithFd(int fd, std::unique_ptr<yxcStaticCode>& out)
{
    std::unique_ptr<yxcStaticCodeImpl> impl;
    // true asks for the copy, so every later check uses the hash made here and VerifiedFd returns
    // the very bytes that were checked.
    const yxeSignStatus status = yxcStaticCodeImpl::Create(fd, true, impl);
    if (status == yxeSignStatus::Ok) {
        // out is left alone on failure.
        out.reset(new yxcStaticCode(std::move(impl)));
    }
    return status;
}

yxeSignStatus yxcStaticCode::CheckValidity(const std::string& requirement) const
{
    // Null anchor: the build's; validity dates are not judged.
    return m_pImpl->CheckValidity(requirement, nullptr);
}

yxeSignStatus yxcStaticCode::CheckValidityWithAnchor(const std::string& requirement,
                                                     const std::string& anchorPem) const
{
    std::unique_ptr<X509, CertFree> anchor(yxfReadCertificatePem(anchorPem));
    // Anchor text that does not parse is reported as UntrustedChain, not as a separate error.
    if (!anchor) {
        return yxeSignStatus::UntrustedChain;
    }
    return m_pImpl->CheckValidity(requirement, anchor.get());
}

yxeSignStatus yxcStaticCode::CheckValidityWithOptions(const std::string& requirement,
                                                      const yxsCheckOptions& options, std::string* why) const
{
    std::unique_ptr<X509, CertFree> anchor;
    // An empty anchorPem leaves anchor null, which means the build's anchor; a given one that does
    // not parse fails before any check.
    if (!options.anchorPem.empty()) {
        anchor.reset(yxfReadCertificatePem(options.anchorPem));
        if (!anchor) {
            return yxeSignStatus::UntrustedChain;
        }
    }
    // anchor is freed when this function returns, after the check is done with it.
    return m_pImpl->CheckValidity(requirement, anchor.get(), options, why);
}

void yxcStaticCode::CopyClaimedDescription(yxsSignatureDescription& description) const
{
    m_pImpl->CopyClaimedDescription(description);
}

void yxcStaticCode::CopyClaimedInformation(yxSigningInformation& info) const
{
    m_pImpl->CopyClaimedInformation(info);
}

yxeSignStatus yxcStaticCode::CopySigningInformation(yxSigningInformation& info) const
{
    return m_pImpl->CopySigningInformation(info);
}

int yxcStaticCode::VerifiedFd() const
{
    return m_pImpl->VerifiedFd();
}

// Short names for logs; a value outside the listed cases, e.g. one cast from an integer, gives
// "Unknown".
const char* yxfSignStatusName(yxeSignStatus status)
{
    switch (status) {
    case yxeSignStatus::Ok:
        return "Ok";
    case yxeSignStatus::NoFile:
        return "NoFile";
    case yxeSignStatus::NoSignature:
        return "NoSignature";
    case yxeSignStatus::Malformed:
        return "Malformed";
    case yxeSignStatus::BadSignature:
        return "BadSignature";
    case yxeSignStatus::UntrustedChain:
        return "UntrustedChain";
    case yxeSignStatus::HashMismatch:
        return "HashMismatch";
    case yxeSignStatus::BadRequirement:
        return "BadRequirement";
    case yxeSignStatus::RequirementFailed:
        return "RequirementFailed";
    case yxeSignStatus::ProcessGone:
        return "ProcessGone";
    case yxeSignStatus::OlderLayout:
        return "OlderLayout";
    case yxeSignStatus::UnsafeLocation:
        return "UnsafeLocation";
    case yxeSignStatus::OutsideValidity:
        return "OutsideValidity";
    case yxeSignStatus::BadTimestamp:
        return "BadTimestamp";
    case yxeSignStatus::DigestNotAccepted:
        return "DigestNotAccepted";
    }
    return "Unknown";
}

// Messages are fragments without a subject, such as "not signed"; like the names, they fall back
// to a fixed text for a value outside the cases.
const char* yxfSignStatusMessage(yxeSignStatus status)
{
    switch (status) {
    case yxeSignStatus::Ok:
        return "the signature is valid";
    case yxeSignStatus::NoFile:
        return "cannot be read, or is not a regular file";
    case yxeSignStatus::NoSignature:
        return "not signed";
    case yxeSignStatus::Malformed:
        return "the signature is damaged and cannot be read";
    case yxeSignStatus::BadSignature:
        return "the signature does not match what it signs";
    case yxeSignStatus::UntrustedChain:
        return "signed by an untrusted certificate chain";
    case yxeSignStatus::HashMismatch:
        return "the file was changed after signing";
    case yxeSignStatus::BadRequirement:
        return "the requirement text is not valid";
    case yxeSignStatus::RequirementFailed:
        return "the signature is valid but does not meet the requirement";
    case yxeSignStatus::ProcessGone:
        return "the process ended or changed while it was checked";
    case yxeSignStatus::OlderLayout:
        return "signed in an older layout that is no longer accepted: sign it again";
    case yxeSignStatus::UnsafeLocation:
        return "runs from where another user could stall or alter its reads";
    case yxeSignStatus::OutsideValidity:
        return "a certificate of the signature is outside its validity dates";
    case yxeSignStatus::BadTimestamp:
        return "the signature's timestamp does not verify";
    case yxeSignStatus::DigestNotAccepted:
        return "signed with a digest that is not accepted (SHA-256, SHA-384 or SHA-512 are): sign it again";
    }
    return "cannot be checked for an unknown reason";
}

} // namespace plat
} // namespace yx
