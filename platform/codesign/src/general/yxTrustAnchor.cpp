/*
 * Parses PEM certificate text through a read-only memory BIO, and caches the compiled-in anchor
 * after its first parse.
 */
#include "yxTrustAnchor.h"

#include "yxTrustAnchorPem.h" // generated from the build's settings

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace yx {
namespace plat {

X509* yxfReadCertificatePem(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) {
        return nullptr;
    }
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

X509* yxfTrustAnchor()
{
    // A function-local static is initialised once, even across threads, and a failed parse stays
    // cached as nullptr.
    static X509* const anchor = yxfReadCertificatePem(yxTRUST_ANCHOR_PEM);
    return anchor;
}

} // namespace plat
} // namespace yx
