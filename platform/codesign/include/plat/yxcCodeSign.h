// Code signatures: stands in for the platform's static-code and requirement services.
//
// A signed file is its original bytes, then a signature block, then a fixed-size trailer
// (magic text and the block's length), as Linux kernel module signatures are laid out; the
// dynamic loader and execve ignore the appended bytes. The block is DER CMS SignedData with
// the signer's chain; its signed content is a small code directory: signing identifier,
// SHA-256 of the original bytes, and the designated requirement text.
//
// Trailer (32 bytes): block length (4 bytes, big-endian), layout version 1, three zero bytes,
// "~YX signature appended~\n". Code directory: "YXCD", version 2, hash kind 1 (SHA-256), two
// zero bytes, the signed length (8 bytes, big-endian: how many original bytes the hash covers),
// then identifier, the 32 hash bytes and the requirements text, each text preceded by its 2-byte
// big-endian length; nothing may follow. Version 1 directories (no signed length) are refused
// as OlderLayout.
//
// Checks run cheapest first, so that a file that fails costs little: the trailer, the block and
// its directory, the CMS signature, the chain, the requirement, the signed length against the
// file's, and only then the SHA-256 of the original bytes. The CMS signer must use a SHA-2 digest,
// and its leaf, where it states key usages, must allow signatures and code signing.
//
// Validity dates are not grounds for refusal, neither expired nor not yet valid, unless the
// caller asks (yxSIGN_CHECK_CONSIDER_EXPIRATION), as on the platform the product is written
// for: a signature made while its certificate was valid stays valid, so an installed product
// stays uninstallable whatever the clock says, and a machine whose clock was reset still works.
// The cost: time does not retire a leaked signing key. A signature made with it stays valid for
// every helper that trusts its anchor; retiring such a key means shipping a helper built with
// another trust anchor (and the product signed again under it).
//
// Every failure is a status, never an exception; every status but Ok fails closed.
// Member functions are const and keep no caches, so one object may be checked from several
// threads.
//
// Bounds: a signed file is at most yxSIGNED_FILE_MAX bytes, a block at most yxSIGN_BLOCK_MAX
// bytes carrying at most yxSIGN_CERTIFICATES_MAX certificates, a requirement text at most
// yxREQUIREMENT_MAX characters; anything larger is refused. A block signed with the build's
// P-256 chain (leaf and developer CA) is about 1.7 KiB; 12 KiB leaves room for a chain of four
// RSA-4096 certificates with long names, the most a vendor chain needs. The certificate count
// and the size are checked on the raw bytes, before OpenSSL decodes anything, and every
// certificate's key must be RSA of at most 4096 bits or an elliptic curve of at most 521 bits
// before any signature is verified: a refusal then costs about what a genuine check costs.
//
// Critical extensions under 1.2.840.113635.100.6 (the markers that requirements test, which real
// code-signing certificates mark critical) are accepted anywhere in the chain; every other
// critical extension that OpenSSL does not handle refuses it.
//
// Requirement texts (an optional "designated =>" prefix, then):
//   expr   := term { "or" term }          term := factor { "and" factor }
//   factor := "(" expr ")" | identifier "<text>" | anchor apple generic
//           | certificate <slot>[field.<OID>]               (the extension exists)
//           | certificate <slot>[subject.OU] = <word>|"<text>" (the first OU equals it)
//   slot   := leaf | root | <N>   (0 = leaf, counted along the verified chain; N <= 31)
// Parentheses nest at most 16 deep; text is "..." with \" and \\ as the only escapes.
// Comments /* ... */ count as blanks, so "/* exists */" may follow a field. "and" binds
// tighter than "or". Anything else does not parse and every check against it fails.
// "anchor apple generic" holds when the verified chain ends in the build's trust anchor.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace yx {
namespace plat {

enum class yxeSignStatus : int {
    Ok = 0,
    NoFile,            // missing, unreadable or not a regular file
    NoSignature,       // no trailer, or a trailer that does not describe a block inside the file
    Malformed,         // the block or its code directory does not decode
    BadSignature,      // the CMS signature does not verify
    UntrustedChain,    // the chain does not end in the build's trust anchor
    HashMismatch,      // the original bytes differ from what the code directory records
    BadRequirement,    // the requirement text does not parse
    RequirementFailed, // a valid signature that does not meet the requirement
    ProcessGone,       // the checked process ended or was replaced while it was checked
    OlderLayout,       // signed in a layout this build no longer accepts: sign it again
    UnsafeLocation,    // a process whose executable another user could stall or alter (see below)
    OutsideValidity,   // asked for: a certificate of the chain is expired or not yet valid
    BadTimestamp,      // asked for: the timestamp token does not verify against its anchor
    DigestNotAccepted, // the signer used a digest other than SHA-256, SHA-384 or SHA-512
};

// Check flags (yxsCheckOptions::flags).
inline constexpr unsigned yxSIGN_CHECK_CONSIDER_EXPIRATION = 1u; // judge the chain's validity dates

struct yxsCheckOptions {
    unsigned flags = 0;
    // PEM text of a root certificate to trust instead of the build's anchor; empty: the build's.
    std::string anchorPem;
    // PEM text of the time-stamping authority's root. When given, a timestamp token in the block
    // must verify against it (BadTimestamp otherwise), and a valid one sets the time at which
    // yxSIGN_CHECK_CONSIDER_EXPIRATION judges the chain; without one the chain is judged now.
    std::string timestampAnchorPem;
};

// One certificate embedded in a block, as text for people. Names are UTF-8 as the certificate
// states them, control characters included: a printer escapes them.
struct yxsCertificateDescription {
    std::string subject;
    std::string issuer;
    std::string serial;    // hexadecimal, colon-separated bytes
    std::string sha256;    // fingerprint of the DER certificate, colon-separated bytes
    std::string notBefore; // "2026-12-14 10:00:00 UTC"
    std::string notAfter;
};

// What a block states, whether or not it verifies; for display only.
struct yxsSignatureDescription {
    std::vector<yxsCertificateDescription> certificates; // the signer's first, then as embedded
    std::string signingTime;        // the signer's own claim (CMS signingTime); empty when absent
    std::string timestampTime;      // the token's time (unverified); empty without a token
    std::string timestampAuthority; // the subject of the token's signer
};

// Keys of the signing information dictionary.
inline constexpr const char* yxSIGN_INFO_REQUIREMENTS = "requirements";
inline constexpr const char* yxSIGN_INFO_IDENTIFIER = "identifier";
inline constexpr const char* yxSIGN_INFO_TEAMID = "teamid";
// The signer's certificate subject, one line (claimed information only).
inline constexpr const char* yxSIGN_INFO_SIGNER = "signer";

inline constexpr unsigned long long yxSIGNED_FILE_MAX = 1ULL << 30;
inline constexpr unsigned long yxSIGN_BLOCK_MAX = 12UL * 1024;
inline constexpr unsigned long yxSIGN_CERTIFICATES_MAX = 4;
inline constexpr unsigned long yxREQUIREMENT_MAX = 4096;

using yxSigningInformation = std::map<std::string, std::string>;

class yxcStaticCodeImpl;

// One signed file, read once. Every check runs on that snapshot, and VerifiedFd() hands out
// exactly those bytes (a sealed memory file), so what was checked is what gets loaded even
// when the path is swapped afterwards.
class yxcStaticCode {
public:
    // Reads the file at path (regular files only).
    static yxeSignStatus CreateWithPath(const std::string& path, std::unique_ptr<yxcStaticCode>& out);
    // Reads from an open descriptor (for example /proc/<pid>/exe); the descriptor stays the caller's.
    static yxeSignStatus CreateWithFd(int fd, std::unique_ptr<yxcStaticCode>& out);

    ~yxcStaticCode();
    yxcStaticCode(const yxcStaticCode&) = delete;
    yxcStaticCode& operator=(const yxcStaticCode&) = delete;

    // CMS signature, chain to the anchor, the requirement, then signed length and SHA-256.
    yxeSignStatus CheckValidity(const std::string& requirement) const;
    // The same checks with anchorPem (PEM text of a root certificate) as the trust anchor in
    // place of the build's; "anchor apple generic" then holds for chains ending in it.
    // UntrustedChain when anchorPem holds no certificate.
    yxeSignStatus CheckValidityWithAnchor(const std::string& requirement, const std::string& anchorPem) const;
    // The same checks as options say. why (may be null) gets a sentence for people where the
    // status alone says too little: the certificate and date (OutsideValidity), the clause that
    // failed (RequirementFailed), the position of a syntax error (BadRequirement); it is left
    // alone on Ok and on the other statuses.
    yxeSignStatus CheckValidityWithOptions(const std::string& requirement, const yxsCheckOptions& options,
                                           std::string* why = nullptr) const;
    // "requirements", "identifier" and "teamid" of a block whose signature verifies.
    yxeSignStatus CopySigningInformation(yxSigningInformation& info) const;
    // What the block claims, whether or not it verifies: "identifier", "requirements", and the
    // embedded signer certificate's "signer" subject and "teamid". For display only: nothing
    // in it is established until CheckValidity says so.
    void CopyClaimedInformation(yxSigningInformation& info) const;
    // The certificates, signing time and timestamp the block carries, unverified.
    void CopyClaimedDescription(yxsSignatureDescription& description) const;
    // Sealed, close-on-exec memory file holding the bytes that were read; owned by this object.
    int VerifiedFd() const;

private:
    explicit yxcStaticCode(std::unique_ptr<yxcStaticCodeImpl> impl);
    std::unique_ptr<yxcStaticCodeImpl> m_pImpl;
};

// Stable English name of a status ("Ok", "NoSignature", ...), for tools and messages.
const char* yxfSignStatusName(yxeSignStatus status);
// The status as a person reads it ("not signed", "the file was changed after signing", ...).
const char* yxfSignStatusMessage(yxeSignStatus status);
// True when text is a requirement that parses; otherwise false, and why (may be null) gets where
// it stops making sense.
bool yxfCheckRequirementText(const std::string& text, std::string* why = nullptr);
// True when pem holds at least one certificate.
bool yxfIsCertificatePem(const std::string& pem);

// Checks a running process: first where its executable lives, without a request to that file
// system: a process in another user namespace, or one running from FUSE (directly or under an
// overlay), is refused as UnsafeLocation before its executable is opened for reading. Then its
// executable (the very file placed, reopened from an O_PATH descriptor) against the requirement,
// then, through pidfd (or -1 where the kernel offers none), that the same process still lives
// and still runs the file that was checked (ProcessGone otherwise, also when pidfd pins another
// pid). With -1 a pidfd is opened here, so only a pid reused before this call can deceive it;
// where the kernel has no pidfds, kill(pid, 0) is the weaker fallback. Liveness is read by
// polling the pidfd, which needs no privilege. The executable is hashed in place, not copied,
// and only once everything cheaper has passed.
yxeSignStatus yxfCheckProcess(pid_t pid, int pidfd, const std::string& requirement);

} // namespace plat
} // namespace yx
