// Signing chains with other validity dates than the development PKI's, made from it: the
// certificates are issued again by the same issuers with the same keys, so only their dates
// differ. Targets that use it link OpenSSL's libcrypto.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <string>

namespace yxtest {

struct yxsValidity {
    long fromSeconds; // notBefore, relative to now
    long toSeconds;   // notAfter, relative to now
};

namespace redated {

struct CertFree {
    void operator()(X509* p) const { X509_free(p); }
};
struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct FileClose {
    void operator()(FILE* p) const { std::fclose(p); }
};
using CertPtr = std::unique_ptr<X509, CertFree>;

inline CertPtr ReadCert(const std::string& path)
{
    std::unique_ptr<FILE, FileClose> f(std::fopen(path.c_str(), "re"));
    return CertPtr(f ? PEM_read_X509(f.get(), nullptr, nullptr, nullptr) : nullptr);
}

// cert issued again by the holder of issuerKeyPath, valid over the given span; serial is new.
inline CertPtr Reissue(const std::string& certPath, const std::string& issuerKeyPath, yxsValidity validity,
                       long serial)
{
    CertPtr cert = ReadCert(certPath);
    std::unique_ptr<FILE, FileClose> f(std::fopen(issuerKeyPath.c_str(), "re"));
    std::unique_ptr<EVP_PKEY, KeyFree> key(f ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr)
                                             : nullptr);
    if (!cert || !key || !X509_gmtime_adj(X509_getm_notBefore(cert.get()), validity.fromSeconds) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), validity.toSeconds) ||
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial) != 1 ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
        return nullptr;
    }
    return cert;
}

} // namespace redated

// Writes to chainOut the identity's leaf (pkiDir/<identity>.pem, issued by devca) with the
// leaf's dates, followed by the developer CA with the CA's dates. True when written.
inline bool WriteRedatedChain(const std::string& pkiDir, const std::string& identity, yxsValidity leaf,
                              yxsValidity ca, const std::string& chainOut)
{
    static long serial = 1000;
    redated::CertPtr leafCert =
        redated::Reissue(pkiDir + "/" + identity + ".pem", pkiDir + "/devca.key", leaf, ++serial);
    redated::CertPtr caCert = redated::Reissue(pkiDir + "/devca.pem", pkiDir + "/root.key", ca, ++serial);
    std::unique_ptr<FILE, redated::FileClose> out(std::fopen(chainOut.c_str(), "we"));
    return leafCert && caCert && out && PEM_write_X509(out.get(), leafCert.get()) == 1 &&
           PEM_write_X509(out.get(), caCert.get()) == 1 && std::fflush(out.get()) == 0;
}

// Some spans, in seconds from now.
inline constexpr long yxDAY = 86400;
inline constexpr yxsValidity yxEXPIRED = {-10 * 365 * yxDAY, -2 * yxDAY}; // ended two days ago
inline constexpr yxsValidity yxNOT_YET = {2 * yxDAY, 5 * 365 * yxDAY};    // starts in two days
inline constexpr yxsValidity yxCURRENT = {-yxDAY, 5 * 365 * yxDAY};

} // namespace yxtest
