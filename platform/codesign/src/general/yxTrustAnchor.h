// The build's trust anchor, compiled in from the KEL_TRUST_ANCHOR setting.
#pragma once

#include <openssl/types.h>

#include <string>

namespace yx {
namespace plat {

// Parsed once; nullptr if the compiled-in text is not a certificate (every chain then fails).
// Owned by the process; callers do not free it.
X509* yxfTrustAnchor();

// The first certificate in PEM text, or nullptr; the caller frees it.
X509* yxfReadCertificatePem(const std::string& pem);

} // namespace plat
} // namespace yx
