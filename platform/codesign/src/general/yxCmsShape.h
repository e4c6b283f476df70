// The outline of a signature block, read from its DER bytes before OpenSSL sees them.
//
// Decoding a CMS structure decodes every certificate in it, public keys and all, and that is
// where a hostile block spends the checker's time. Walking the outer DER headers costs next to
// nothing, so the number of certificates (and the absence of anything a code signature never
// carries) is settled here first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx {
namespace plat {

// True when der is one definite-length DER ContentInfo holding SignedData whose certificate
// set has at most maxCertificates entries, that carries no revocation lists and exactly one
// signer, with nothing after it. Only the headers along that path are read; contents are left
// to the decoder.
bool yxfCmsShapeOk(const uint8_t* der, size_t size, size_t maxCertificates);

} // namespace plat
} // namespace yx
