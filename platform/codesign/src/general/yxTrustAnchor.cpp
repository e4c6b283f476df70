#include "yxTrustAnchor.h"

#include "yxTrustAnchorPem.h" // generated from the build's settings

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace yx {
namespace plat {

namespace {
X509* ParseAnchor()
{
    BIO* bio = BIO_new_mem_buf(yxTRUST_ANCHOR_PEM, -1);
    if (!bio)
        return nullptr;
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}
} // namespace

X509* yxfTrustAnchor()
{
    static X509* const anchor = ParseAnchor();
    return anchor;
}

} // namespace plat
} // namespace yx
