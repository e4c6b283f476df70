// Validity dates of certificates: read, written for people, and judged only when a caller asks
// (they are never grounds for refusal by default).
#pragma once

#include "yxRequirement.h"

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

// Seconds since the epoch; false for a time that does not decode.
bool yxfAsn1TimeToEpoch(const ASN1_TIME* time, int64_t& out);
// Both dates of cert; false (both 0) when either does not decode.
bool yxfCertificateDates(const X509* cert, int64_t& notBefore, int64_t& notAfter);
// "2031-12-14 10:00:00 UTC", or "2031-12-14" without the time of day.
std::string yxfFormatUtc(int64_t when, bool withTime = true);
// Empty when every certificate of the chain (leaf first) is valid at when; otherwise the
// sentence that names the first one that is not, and the date it stops or starts being valid.
std::string yxfChainOutsideValidity(const std::vector<yxsCertFacts>& chain, int64_t when);

} // namespace plat
} // namespace yx
