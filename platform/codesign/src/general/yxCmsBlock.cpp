/*
 * Decodes, verifies, describes and makes the CMS SignedData blocks that carry code directories.
 * Every entry point first runs the local Decode, which checks size and outline on the raw bytes,
 * then requires one DER SignedData with embedded id-data content, exactly one signer and modest
 * keys. Verification then checks the digest, the signature alone, and a chain built to a single
 * anchor, and returns facts about each verified certificate for requirement tests. yxcCmsBlock
 * keeps one decoded block and serializes its OpenSSL calls under m_lock; the yxfCms* functions
 * decode afresh on each call.
 */
#include "yxCmsBlock.h"

#include "yxCmsShape.h"
#include "yxOpenSslFree.h"
#include "yxTrustAnchor.h"
#include "yxValidityDates.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>

namespace yx {
namespace plat {

namespace {

using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;

// Keys a code signature may use: RSA up to 4096 bits, or elliptic curves up to P-521. Anything
// larger costs the checker more than any genuine signature does, so it is refused before a
// signature is verified with it.
bool KeyIsModest(X509* cert)
{
    // The key is borrowed from the certificate; null when it does not decode, which refuses the
    // certificate.
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key) {
        return false;
    }
    // Compares the key's size by type: RSA-2048 and P-384 pass, RSA-8192 does not, and any other
    // key type (DSA, Ed25519, ...) falls to default and is refused.
    const int bits = EVP_PKEY_get_bits(key);
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
        return bits > 0 && bits <= 4096;
    case EVP_PKEY_EC:
        return bits > 0 && bits <= 521;
    default:
        return false;
    }
}

bool KeysAreModest(CMS_ContentInfo* cms)
{
    // CMS_get1_certs returns a new stack of up-referenced certificates, freed by CertsFree; a
    // block without certificates yields no stack and passes here, leaving the refusal to later
    // steps.
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms));
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) {
        if (!KeyIsModest(sk_X509_value(certs.get(), i))) {
            return false;
        }
    }
    return true;
}

// One DER SignedData, nothing after it, exactly one signer, embedded id-data content. The size
// and the outline (certificate count, no revocation lists) are checked on the raw bytes first,
// since decoding is what costs.
CmsPtr Decode(const std::vector<uint8_t>& der)
{
    // The cheap raw checks come first, so oversized or oddly shaped input never reaches d2i.
    if (der.empty() || der.size() > yxSIGN_BLOCK_MAX ||
        !yxfCmsShapeOk(der.data(), der.size(), yxSIGN_CERTIFICATES_MAX)) {
        return nullptr;
    }
    const unsigned char* p = der.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    // d2i advances p past what it decoded; any byte left over after the SignedData refuses the
    // block.
    if (!cms || p != der.data() + der.size()) {
        return nullptr;
    }
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        return nullptr;
    }
    if (OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_pkcs7_data) {
        return nullptr;
    }
    // Detached content leaves no octet string here, so only blocks embedding the code directory
    // are accepted.
    ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
    if (!content || !*content) {
        return nullptr;
    }
    // Exactly one signer lets every later function read signer index 0 without checking the count
    // again.
    if (sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1 || !KeysAreModest(cms.get())) {
        return nullptr;
    }
    return cms;
}

bool IsStrongDigest(CMS_ContentInfo* cms)
{
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest, nullptr);
    if (!digest) {
        return false;
    }
    const ASN1_OBJECT* obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, digest);
    const int nid = OBJ_obj2nid(obj);
    // SHA-1 or SHA-224 in the signer info fails here, which VerifyDecoded reports as
    // DigestNotAccepted.
    return nid == NID_sha256 || nid == NID_sha384 || nid == NID_sha512;
}

// A leaf that states its uses must allow signatures and code signing.
bool LeafMaySignCode(X509* leaf)
{
    // The flags say whether the leaf states key usage or extended key usage at all; a leaf stating
    // neither is accepted.
    const uint32_t flags = X509_get_extension_flags(leaf);
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(leaf) & KU_DIGITAL_SIGNATURE)) {
        return false;
    }
    if ((flags & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(leaf) & XKU_CODE_SIGN)) {
        return false;
    }
    return true;
}

// Code-signing certificates mark the platform vendor's own extensions (1.2.840.113635.100.6.*)
// critical. They are facts for requirements to test, not constraints for the chain: they pass.
// Any other critical extension OpenSSL does not handle still refuses the chain.
bool IsVendorMarkerArc(const ASN1_OBJECT* obj)
{
    static const char kArc[] = "1.2.840.113635.100.6.";
    char oid[160];
    // OBJ_obj2txt with no_name=1 yields the dotted form. n below the buffer size means the text
    // was not cut short, and n above the arc's length means something follows it:
    // "1.2.840.113635.100.6.1.13" passes, while "1.2.840.113635.100.61" fails the prefix test
    // because of the missing dot.
    const int n = OBJ_obj2txt(oid, sizeof(oid), obj, 1);
    return n > 0 && static_cast<size_t>(n) < sizeof(oid) && static_cast<size_t>(n) > sizeof(kArc) - 1 &&
           std::strncmp(oid, kArc, sizeof(kArc) - 1) == 0;
}

int AcceptVendorCriticalMarkers(int ok, X509_STORE_CTX* ctx)
{
    // OpenSSL calls this for each problem it finds; every error other than an unhandled critical
    // extension keeps OpenSSL's verdict.
    if (ok || X509_STORE_CTX_get_error(ctx) != X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION) {
        return ok;
    }
    X509* cert = X509_STORE_CTX_get_current_cert(ctx);
    if (!cert) {
        return 0;
    }
    // One unknown critical extension outside the arc on the current certificate is enough to keep
    // the refusal.
    for (int i = 0; i < X509_get_ext_count(cert); ++i) {
        X509_EXTENSION* ext = X509_get_ext(cert, i);
        if (X509_EXTENSION_get_critical(ext) && !X509_supported_extension(ext) &&
            !IsVendorMarkerArc(X509_EXTENSION_get_object(ext))) {
            return 0;
        }
    }
    // Clearing the error and returning 1 lets verification continue as if the extension were
    // handled.
    X509_STORE_CTX_set_error(ctx, X509_V_OK);
    return 1;
}

yxsCertFacts FactsOf(X509* cert)
{
    yxsCertFacts facts;
    const int extCount = X509_get_ext_count(cert);
    // Extension OIDs are kept in dotted form for certificate field tests; one whose text would be
    // truncated is dropped.
    for (int i = 0; i < extCount; ++i) {
        char oid[160];
        const int n = OBJ_obj2txt(oid, sizeof(oid), X509_EXTENSION_get_object(X509_get_ext(cert, i)), 1);
        if (n > 0 && static_cast<size_t>(n) < sizeof(oid)) {
            facts.extensionOids.emplace_back(oid, static_cast<size_t>(n));
        }
    }
    yxfCertificateDates(cert, facts.notBefore, facts.notAfter);
    X509_NAME* subject = X509_get_subject_name(cert);
    // Starting from -1, each lookup finds the next OU after pos, so subjectOUs follows the
    // subject's order and ends when the index is -1.
    for (int pos = X509_NAME_get_index_by_NID(subject, NID_organizationalUnitName, -1); pos >= 0;
         pos = X509_NAME_get_index_by_NID(subject, NID_organizationalUnitName, pos)) {
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, pos)));
        // An OU that does not convert still holds its place, so that "the first OU" stays honest.
        facts.subjectOUs.emplace_back(n >= 0 && utf8
                                          ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(n))
                                          : std::string());
        OPENSSL_free(utf8);
    }
    return facts;
}

yxeSignStatus VerifyChain(CMS_ContentInfo* cms, X509* signer, std::vector<yxsCertFacts>& chain,
                          bool& anchored, X509* anchor)
{
    // The store holds the anchor alone, and the block's certificates serve only as untrusted
    // intermediates, so no system store takes part.
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    std::unique_ptr<STACK_OF(X509), CertsFree> untrusted(CMS_get1_certs(cms));
    // A null anchor and any allocation failure both refuse the chain rather than reporting a
    // separate error.
    if (!anchor || !store || !ctx || !untrusted || X509_STORE_add_cert(store.get(), anchor) != 1) {
        return yxeSignStatus::UntrustedChain;
    }
    if (X509_STORE_CTX_init(ctx.get(), store.get(), signer, untrusted.get()) != 1) {
        return yxeSignStatus::UntrustedChain;
    }
    // Validity dates are no grounds for refusal: a product signed while its certificate was valid
    // must stay verifiable for its whole life. Callers who want them judged do so afterwards.
    X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(ctx.get()),
                                X509_V_FLAG_X509_STRICT | X509_V_FLAG_NO_CHECK_TIME);
    X509_STORE_CTX_set_verify_cb(ctx.get(), AcceptVendorCriticalMarkers);
    // Key usages are judged only after a chain verifies, and only on the signer.
    if (X509_verify_cert(ctx.get()) != 1 || !LeafMaySignCode(signer)) {
        return yxeSignStatus::UntrustedChain;
    }
    STACK_OF(X509)* verified = X509_STORE_CTX_get0_chain(ctx.get());
    const int n = sk_X509_num(verified);
    if (n < 1) {
        return yxeSignStatus::UntrustedChain;
    }
    // The caller's chain is replaced only on success; on failure it keeps what it held.
    chain.clear();
    for (int i = 0; i < n; ++i) {
        chain.push_back(FactsOf(sk_X509_value(verified, i)));
    }
    // anchored compares the last certificate of the verified chain with the anchor used.
    anchored = X509_cmp(sk_X509_value(verified, n - 1), anchor) == 0;
    return yxeSignStatus::Ok;
}

} // namespace

namespace {

bool ContentOf(CMS_ContentInfo* cms, std::vector<uint8_t>& content)
{
    // Decode has already ensured the content exists; an empty octet string gives empty content.
    const ASN1_OCTET_STRING* data = *CMS_get0_content(cms);
    const unsigned char* bytes = ASN1_STRING_get0_data(data);
    const int len = ASN1_STRING_length(data);
    if (len < 0 || (len > 0 && !bytes)) {
        return false;
    }
    content.assign(bytes, bytes + len);
    return true;
}

yxeSignStatus VerifyDecoded(CMS_ContentInfo* cms, std::vector<yxsCertFacts>& chain, bool& anchored,
                            X509* anchor)
{
    // The digest is checked before anything costly, so a weak digest is reported as such rather
    // than as a bad signature.
    if (!IsStrongDigest(cms)) {
        return yxeSignStatus::DigestNotAccepted;
    }
    // The signature alone first; the chain is built below against the one anchor given.
    if (CMS_verify(cms, nullptr, nullptr, nullptr, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        return yxeSignStatus::BadSignature;
    }
    // CMS_get0_signers returns a new stack of pointers that are not up-referenced, so only the
    // stack is freed.
    std::unique_ptr<STACK_OF(X509), CertRefsFree> signers(CMS_get0_signers(cms));
    if (!signers || sk_X509_num(signers.get()) != 1) {
        return yxeSignStatus::BadSignature;
    }
    // A null anchor means the build's anchor from yxfTrustAnchor.
    return VerifyChain(cms, sk_X509_value(signers.get(), 0), chain, anchored,
                       anchor ? anchor : yxfTrustAnchor());
}

} // namespace

void yxcCmsBlock::CmsFree::operator()(CMS_ContentInfo* p) const
{
    CMS_ContentInfo_free(p);
}

yxcCmsBlock::yxcCmsBlock() = default;
yxcCmsBlock::~yxcCmsBlock() = default;

bool yxcCmsBlock::Decode(const std::vector<uint8_t>& der)
{
    // A failed decode resets m_cms to null, so Content and Verify then fail rather than using an
    // older block.
    m_cms.reset(::yx::plat::Decode(der).release());
    return m_cms != nullptr;
}

bool yxcCmsBlock::Content(std::vector<uint8_t>& content) const
{
    return m_cms && ContentOf(m_cms.get(), content);
}

yxeSignStatus yxcCmsBlock::Verify(std::vector<yxsCertFacts>& chain, bool& anchored, X509* anchor) const
{
    if (!m_cms) {
        return yxeSignStatus::Malformed;
    }
    // The lock serializes OpenSSL calls on the one decoded object, which concurrent checks share.
    std::lock_guard<std::mutex> lock(m_lock);
    return VerifyDecoded(m_cms.get(), chain, anchored, anchor);
}

yxeTimestampCheck yxcCmsBlock::CheckTimestamp(X509* anchor, int64_t& when) const
{
    if (!m_cms) {
        return yxeTimestampCheck::Invalid;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // The timestamp belongs to signer 0, the only signer Decode admits.
    return yxfCheckTimestamp(sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(m_cms.get()), 0), anchor, when);
}

bool yxfCmsContent(const std::vector<uint8_t>& der, std::vector<uint8_t>& content)
{
    CmsPtr cms = Decode(der);
    return cms && ContentOf(cms.get(), content);
}

// A fresh decode per call keeps the CMS object private to this call, so no lock is needed.
yxeSignStatus yxfCmsVerify(const std::vector<uint8_t>& der, std::vector<yxsCertFacts>& chain, bool& anchored,
                           X509* anchor)
{
    CmsPtr cms = Decode(der);
    if (!cms) {
        return yxeSignStatus::Malformed;
    }
    return VerifyDecoded(cms.get(), chain, anchored, anchor);
}

namespace {

// A name as one UTF-8 line. Its characters are left as they are, controls included: whoever
// shows the text escapes it in the one form it uses for every text from outside.
std::string OneLine(X509_NAME* name)
{
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    // XN_FLAG_ONELINE without the MSB and control escapes leaves UTF-8 and control bytes raw for
    // the printer to escape.
    if (!out || X509_NAME_print_ex(out.get(), name, 0,
                                   XN_FLAG_ONELINE & ~(ASN1_STRFLGS_ESC_MSB | ASN1_STRFLGS_ESC_CTRL)) < 0) {
        return std::string();
    }
    char* text = nullptr;
    const long n = BIO_get_mem_data(out.get(), &text);
    // A memory BIO's data carries no terminating NUL, so the length bounds the copy.
    return std::string(text ? text : "", n > 0 ? static_cast<size_t>(n) : 0);
}

// Uppercase hex per byte joined by colons: {0x0A, 0xFF} gives "0A:FF", and no bytes give "".
std::string ColonHex(const unsigned char* bytes, size_t n)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            text.push_back(':');
        }
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}

std::string TimeText(const ASN1_TIME* time)
{
    int64_t when = 0;
    // A date that does not convert shows as "(unreadable date)" instead of leaving the field
    // empty.
    return yxfAsn1TimeToEpoch(time, when) ? yxfFormatUtc(when) : std::string("(unreadable date)");
}

yxsCertificateDescription Describe(X509* cert)
{
    yxsCertificateDescription d;
    d.subject = OneLine(X509_get_subject_name(cert));
    d.issuer = OneLine(X509_get_issuer_name(cert));
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    if (serial) {
        // The serial is printed from the integer's content bytes as stored.
        d.serial = ColonHex(ASN1_STRING_get0_data(serial), static_cast<size_t>(ASN1_STRING_length(serial)));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    // The fingerprint covers the DER certificate; on failure sha256 stays empty.
    if (X509_digest(cert, EVP_sha256(), md, &mdLength) == 1) {
        d.sha256 = ColonHex(md, mdLength);
    }
    d.notBefore = TimeText(X509_get0_notBefore(cert));
    d.notAfter = TimeText(X509_get0_notAfter(cert));
    return d;
}

} // namespace

bool yxfCmsDescribe(const std::vector<uint8_t>& der, yxsSignatureDescription& out)
{
    CmsPtr cms = Decode(der);
    if (!cms) {
        return false;
    }
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms.get()));
    std::vector<yxsCertificateDescription> others;
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) {
        X509* cert = sk_X509_value(certs.get(), i);
        // The first certificate matching the signer goes first, but only while out.certificates is
        // empty; later matches and all other certificates follow in embedded order.
        if (out.certificates.empty() && CMS_SignerInfo_cert_cmp(si, cert) == 0) {
            out.certificates.push_back(Describe(cert));
        } else {
            others.push_back(Describe(cert));
        }
    }
    out.certificates.insert(out.certificates.end(), others.begin(), others.end());
    const int at = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
    const ASN1_TYPE* value = at >= 0 ? X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(si, at), 0) : nullptr;
    // A signingTime of any other ASN.1 type leaves signingTime as it was.
    if (value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME)) {
        out.signingTime = TimeText(value->value.asn1_string);
    }
    yxfDescribeTimestamp(si, out.timestampTime, out.timestampAuthority);
    return true;
}

bool yxfCmsClaimedSigner(const std::vector<uint8_t>& der, std::string& subject, std::vector<std::string>& ous)
{
    CmsPtr cms = Decode(der);
    if (!cms) {
        return false;
    }
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms.get()));
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) {
        X509* cert = sk_X509_value(certs.get(), i);
        // Only the certificate matching the signer info counts; with no match the function returns
        // false and leaves subject and ous alone.
        if (CMS_SignerInfo_cert_cmp(si, cert) != 0) {
            continue;
        }
        subject = OneLine(X509_get_subject_name(cert));
        ous = FactsOf(cert).subjectOUs;
        return true;
    }
    return false;
}

bool yxfCmsSign(EVP_PKEY* key, X509* leaf, STACK_OF(X509)* extra, const std::vector<uint8_t>& content,
                const std::string& timestampUrl, std::vector<uint8_t>& der, std::string* why)
{
    std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    if (!in) {
        return false;
    }
    // signingTime is written by OpenSSL for every signer: show prints it as the signer's claim.
    CmsPtr cms(CMS_sign(leaf, key, extra, in.get(), CMS_BINARY | CMS_NOSMIMECAP));
    if (!cms) {
        return false;
    }
    // The token is requested over this signer's signature value and attached to the same signer,
    // before encoding.
    if (!timestampUrl.empty()) {
        CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
        std::vector<uint8_t> signature;
        std::vector<uint8_t> token;
        if (!si || !yxfSignatureValue(si, signature)) {
            return false;
        }
        if (!yxfRequestTimestamp(timestampUrl, signature, token, why)) {
            return false;
        }
        if (!yxfAttachTimestamp(si, token)) {
            return false;
        }
    }
    // The first call only measures; a block over yxSIGN_BLOCK_MAX is refused here because the
    // verifier's Decode would refuse it anyway.
    const int len = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (len <= 0 || static_cast<unsigned long>(len) > yxSIGN_BLOCK_MAX) {
        return false;
    }
    der.resize(static_cast<size_t>(len));
    unsigned char* p = der.data();
    return i2d_CMS_ContentInfo(cms.get(), &p) == len;
}

bool yxfCmsSignatureHolds(const std::vector<uint8_t>& der)
{
    CmsPtr cms = Decode(der);
    const bool ok = cms && IsStrongDigest(cms.get()) &&
                    CMS_verify(cms.get(), nullptr, nullptr, nullptr, nullptr,
                               CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
    // Clears OpenSSL's thread error queue so a failed check leaves nothing for later calls to
    // read.
    ERR_clear_error();
    return ok;
}

} // namespace plat
} // namespace yx
