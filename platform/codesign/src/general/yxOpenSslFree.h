// Deleters for holding OpenSSL objects in std::unique_ptr, one per kind, shared by the signing
// code so that a deep and a shallow free of a certificate list never share a name.
#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace yx {
namespace plat {

struct BioFree {
    void operator()(BIO* p) const { BIO_free_all(p); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct CertFree {
    void operator()(X509* p) const { X509_free(p); }
};
// A list that owns its certificates.
struct CertsFree {
    void operator()(STACK_OF(X509)* p) const { sk_X509_pop_free(p, X509_free); }
};
// A list that only borrows its certificates (CMS_get0_signers, a verifier's chain input).
struct CertRefsFree {
    void operator()(STACK_OF(X509)* p) const { sk_X509_free(p); }
};
struct StoreFree {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};

} // namespace plat
} // namespace yx
