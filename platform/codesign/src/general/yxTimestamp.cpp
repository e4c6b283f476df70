/*
 * Obtains, attaches and checks time-stamp tokens over a CMS signer's signature value. At signing,
 * yxfSignatureValue takes the signature bytes and yxfRequestTimestamp sends their SHA-256 with a
 * random nonce to an http time-stamping authority, getting back a DER token. yxfAttachTimestamp
 * then stores that token as an unsigned attribute of the signer. At verification, TokenOf reads
 * the attribute back, yxfCheckTimestamp verifies the token against one trust anchor at the time it
 * states, and yxfDescribeTimestamp formats its time and signer. Both sides hash the same signature
 * bytes, so a token binds to that signature.
 */
#include "yxTimestamp.h"

#include "yxOpenSslFree.h"
#include "yxValidityDates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/http.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include <climits>
#include <memory>

namespace yx {
namespace plat {

namespace {

// Largest reply accepted from the authority and the time limit in seconds for the exchange, both
// handed to OSSL_HTTP_transfer.
constexpr size_t kReplyMax = 64 * 1024;
constexpr int kTimeoutSeconds = 30;

struct ReqFree {
    void operator()(TS_REQ* p) const { TS_REQ_free(p); }
};
struct RespFree {
    void operator()(TS_RESP* p) const { TS_RESP_free(p); }
};
struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
struct InfoFree {
    void operator()(TS_TST_INFO* p) const { TS_TST_INFO_free(p); }
};
struct VerifyCtxFree {
    void operator()(TS_VERIFY_CTX* p) const { TS_VERIFY_CTX_free(p); }
};
struct OpenSslFree {
    void operator()(char* p) const { OPENSSL_free(p); }
};
using OpenSslText = std::unique_ptr<char, OpenSslFree>;

// A request that failed: why (may be null) gets the sentence.
bool Refused(const std::string& sentence, std::string* why)
{
    if (why != nullptr) {
        *why = sentence;
    }
    return false;
}

// True only when the digest ran and produced exactly the 32 bytes of a SHA-256 value.
bool Sha256(const std::vector<uint8_t>& data, unsigned char (&md)[32])
{
    unsigned int n = 0;
    return EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr) == 1 && n == 32;
}

// Builds a version 1 request whose imprint is the SHA-256 of signatureValue, with a fresh 8-byte
// nonce and certReq set so the authority puts its certificate in the token. The result is null if
// any step fails, including drawing the random bytes.
std::unique_ptr<TS_REQ, ReqFree> MakeRequest(const std::vector<uint8_t>& signatureValue)
{
    unsigned char md[32];
    std::unique_ptr<TS_REQ, ReqFree> req(TS_REQ_new());
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* algo = X509_ALGOR_new();
    unsigned char nonceBytes[8];
    ASN1_INTEGER* nonce = RAND_bytes(nonceBytes, sizeof(nonceBytes)) == 1
                              ? yxfTimestampNonce(nonceBytes, sizeof(nonceBytes))
                              : nullptr;
    bool ok = req && imprint && algo && nonce && Sha256(signatureValue, md) &&
              X509_ALGOR_set0(algo, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) == 1 &&
              TS_MSG_IMPRINT_set_algo(imprint, algo) == 1 &&
              TS_MSG_IMPRINT_set_msg(imprint, md, sizeof(md)) == 1 && TS_REQ_set_version(req.get(), 1) == 1 &&
              TS_REQ_set_msg_imprint(req.get(), imprint) == 1 && TS_REQ_set_nonce(req.get(), nonce) == 1 &&
              TS_REQ_set_cert_req(req.get(), 1) == 1;
    // The TS setters store copies, so the local algorithm, imprint and nonce are freed here
    // whether or not the request was built.
    X509_ALGOR_free(algo);
    TS_MSG_IMPRINT_free(imprint);
    ASN1_INTEGER_free(nonce);
    if (!ok) {
        req.reset();
    }
    return req;
}

// Decodes the first time-stamp token attribute of the signer, and the caller owns the result. The
// result is null when there is no such attribute, its first value is not a SEQUENCE, or the DER
// does not parse.
PKCS7* TokenOf(CMS_SignerInfo* si)
{
    const int at = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1);
    if (at < 0) {
        return nullptr;
    }
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(si, at), 0);
    if (!value || value->type != V_ASN1_SEQUENCE) {
        return nullptr;
    }
    const unsigned char* p = ASN1_STRING_get0_data(value->value.sequence);
    const long n = ASN1_STRING_length(value->value.sequence);
    PKCS7* token = d2i_PKCS7(nullptr, &p, n);
    return token;
}

} // namespace

// Reads the bytes as a big-endian unsigned number, so {0x01, 0x00} gives 256. It returns null for
// more than INT_MAX bytes or a failed allocation, and the caller owns the integer.
ASN1_INTEGER* yxfTimestampNonce(const unsigned char* bytes, size_t n)
{
    BIGNUM* value = n <= INT_MAX ? BN_bin2bn(bytes, static_cast<int>(n), nullptr) : nullptr;
    ASN1_INTEGER* nonce = value ? BN_to_ASN1_INTEGER(value, nullptr) : nullptr;
    BN_free(value);
    return nonce;
}

// Copies the signer's signature octets into value. It returns false, leaving value untouched, when
// the signature is missing or empty.
bool yxfSignatureValue(CMS_SignerInfo* si, std::vector<uint8_t>& value)
{
    const ASN1_OCTET_STRING* sig = CMS_SignerInfo_get0_signature(si);
    if (!sig || ASN1_STRING_length(sig) <= 0) {
        return false;
    }
    const unsigned char* bytes = ASN1_STRING_get0_data(sig);
    value.assign(bytes, bytes + ASN1_STRING_length(sig));
    return true;
}

bool yxfRequestTimestamp(const std::string& url, const std::vector<uint8_t>& signatureValue,
                         std::vector<uint8_t>& token, std::string* why)
{
    int ssl = 0;
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    if (OSSL_HTTP_parse_url(url.c_str(), &ssl, nullptr, &host, &port, nullptr, &path, nullptr, nullptr) !=
        1) {
        ERR_clear_error();
        return Refused("the time-stamping authority's address is not a URL: " + url, why);
    }
    // The parsed parts are OpenSSL allocations, freed on every return from here on.
    OpenSslText hostText(host), portText(port), pathText(path);
    if (ssl) {
        return Refused(
            "only http:// time-stamping authorities are supported (the token is signed; the transport "
            "needs no protection)",
            why);
    }
    std::unique_ptr<TS_REQ, ReqFree> req = MakeRequest(signatureValue);
    std::unique_ptr<BIO, BioFree> body(BIO_new(BIO_s_mem()));
    if (!req || !body || i2d_TS_REQ_bio(body.get(), req.get()) != 1) {
        return Refused("the timestamp request cannot be made", why);
    }
    // A plain POST with the timestamp content types. The reply must be ASN.1, at most kReplyMax
    // bytes, and arrive within kTimeoutSeconds.
    std::unique_ptr<BIO, BioFree> reply(
        OSSL_HTTP_transfer(nullptr, hostText.get(), portText.get(), pathText.get(), 0, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, 0, nullptr, "application/timestamp-query",
                           body.get(), "application/timestamp-reply", 1, kReplyMax, kTimeoutSeconds, 0));
    if (!reply) {
        // The last queued OpenSSL error, if any, goes into the message; an empty queue leaves "no
        // answer".
        unsigned long err = ERR_peek_last_error();
        char text[256] = "no answer";
        if (err != 0) {
            ERR_error_string_n(err, text, sizeof(text));
        }
        ERR_clear_error();
        return Refused(
            "the time-stamping authority at " + url + " did not answer with a timestamp (" + text + ")", why);
    }
    std::unique_ptr<TS_RESP, RespFree> resp(d2i_TS_RESP_bio(reply.get(), nullptr));
    // The verify context is built from the request itself, so it carries the imprint and nonce
    // that the reply must echo.
    std::unique_ptr<TS_VERIFY_CTX, VerifyCtxFree> ctx(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    if (!resp || !ctx) {
        ERR_clear_error();
        return Refused("the time-stamping authority at " + url +
                           " answered something that is not a timestamp reply",
                       why);
    }
    // The token must be granted and answer this very request; its signature is checked by
    // whoever verifies it, against the authority's root they trust.
    TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    if (TS_RESP_verify_response(ctx.get(), resp.get()) != 1) {
        ERR_clear_error();
        return Refused(
            "the time-stamping authority at " + url + " refused the request or answered another one", why);
    }
    // The token belongs to resp and is not freed here. It is serialised twice: first to learn its
    // length n, then into token, with i2d advancing p.
    PKCS7* tok = TS_RESP_get_token(resp.get());
    const int n = tok ? i2d_PKCS7(tok, nullptr) : 0;
    if (n <= 0) {
        return Refused("the time-stamping authority's reply holds no token", why);
    }
    token.resize(static_cast<size_t>(n));
    unsigned char* p = token.data();
    return i2d_PKCS7(tok, &p) == n;
}

bool yxfAttachTimestamp(CMS_SignerInfo* si, const std::vector<uint8_t>& token)
{
    // Stores the DER bytes as a SEQUENCE-typed value, the form TokenOf checks when reading it
    // back.
    return CMS_unsigned_add1_attr_by_NID(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.data(),
                                         static_cast<int>(token.size())) == 1;
}

yxeTimestampCheck yxfCheckTimestamp(CMS_SignerInfo* si, X509* anchor, int64_t& when)
{
    // Absent means only that the signer carries no such attribute. One that is present but cannot
    // be decoded, dated or checked gives Invalid.
    if (CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1) < 0) {
        return yxeTimestampCheck::Absent;
    }
    std::unique_ptr<PKCS7, Pkcs7Free> token(TokenOf(si));
    std::unique_ptr<TS_TST_INFO, InfoFree> info(token ? PKCS7_to_TS_TST_INFO(token.get()) : nullptr);
    std::vector<uint8_t> signature;
    unsigned char md[32];
    int64_t stamped = 0;
    if (!info || !anchor || !yxfSignatureValue(si, signature) || !Sha256(signature, md) ||
        !yxfAsn1TimeToEpoch(TS_TST_INFO_get_time(info.get()), stamped)) {
        ERR_clear_error();
        return yxeTimestampCheck::Invalid;
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<TS_VERIFY_CTX, VerifyCtxFree> ctx(TS_VERIFY_CTX_new());
    // The expected imprint is the SHA-256 of the signature as it stands now, so a token taken from
    // another signature fails. It is duplicated because the context keeps and frees it.
    unsigned char* imprint = static_cast<unsigned char*>(OPENSSL_memdup(md, sizeof(md)));
    if (!store || !ctx || !imprint || X509_STORE_add_cert(store.get(), anchor) != 1) {
        OPENSSL_free(imprint);
        return yxeTimestampCheck::Invalid;
    }
    // The authority's own certificates are judged at the time they vouch for.
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()), static_cast<time_t>(stamped));
    // The context keeps both; OpenSSL 3.4 named the setters that do so set0.
#if OPENSSL_VERSION_NUMBER >= 0x30400000L
    TS_VERIFY_CTX_set0_imprint(ctx.get(), imprint, sizeof(md));
    TS_VERIFY_CTX_set0_store(ctx.get(), store.release());
#else
    TS_VERIFY_CTX_set_imprint(ctx.get(), imprint, sizeof(md));
    TS_VERIFY_CTX_set_store(ctx.get(), store.release());
#endif
    // The signature, version and imprint are checked, but not the nonce, since no request is at
    // hand here.
    TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_IMPRINT);
    const bool ok = TS_RESP_verify_token(ctx.get(), token.get()) == 1;
    ERR_clear_error();
    if (!ok) {
        return yxeTimestampCheck::Invalid;
    }
    // when is written only on Valid, with the time the token states.
    when = stamped;
    return yxeTimestampCheck::Valid;
}

bool yxfDescribeTimestamp(CMS_SignerInfo* si, std::string& time, std::string& authority)
{
    std::unique_ptr<PKCS7, Pkcs7Free> token(TokenOf(si));
    std::unique_ptr<TS_TST_INFO, InfoFree> info(token ? PKCS7_to_TS_TST_INFO(token.get()) : nullptr);
    int64_t when = 0;
    if (!info || !yxfAsn1TimeToEpoch(TS_TST_INFO_get_time(info.get()), when)) {
        ERR_clear_error();
        return false;
    }
    time = yxfFormatUtc(when);
    authority.clear();
    // The signers come from the token's own certificates and are borrowed, hence CertRefsFree.
    // authority is set only when exactly one is found; otherwise it stays empty and the call still
    // succeeds.
    std::unique_ptr<STACK_OF(X509), CertRefsFree> signers(PKCS7_get0_signers(token.get(), nullptr, 0));
    if (signers && sk_X509_num(signers.get()) == 1) {
        char* name = X509_NAME_oneline(X509_get_subject_name(sk_X509_value(signers.get(), 0)), nullptr, 0);
        authority = name ? name : "";
        OPENSSL_free(name);
    }
    ERR_clear_error();
    return true;
}

} // namespace plat
} // namespace yx
