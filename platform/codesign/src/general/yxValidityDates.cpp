/*
 * Converts ASN.1 times to epoch seconds, formats epoch seconds as UTC text, and checks a
 * leaf-first chain against one moment, naming the first certificate outside its dates.
 */
#include "yxValidityDates.h"

#include <ctime>

namespace yx {
namespace plat {

bool yxfAsn1TimeToEpoch(const ASN1_TIME* time, int64_t& out)
{
    struct tm tm {};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1) {
        return false;
    }
    // timegm reads tm as UTC, so the local time zone never shifts the result.
    out = static_cast<int64_t>(timegm(&tm));
    return true;
}

bool yxfCertificateDates(const X509* cert, int64_t& notBefore, int64_t& notAfter)
{
    if (yxfAsn1TimeToEpoch(X509_get0_notBefore(cert), notBefore) &&
        yxfAsn1TimeToEpoch(X509_get0_notAfter(cert), notAfter)) {
        return true;
    }
    // Both zero is the marker yxfChainOutsideValidity reads as unreadable dates.
    notBefore = notAfter = 0;
    return false;
}

std::string yxfFormatUtc(int64_t when, bool withTime)
{
    const time_t t = static_cast<time_t>(when);
    struct tm tm {};
    char text[40];
    if (!gmtime_r(&t, &tm) ||
        std::strftime(text, sizeof(text), withTime ? "%Y-%m-%d %H:%M:%S UTC" : "%Y-%m-%d", &tm) == 0) {
        return "(unreadable date)";
    }
    return text;
}

namespace {

// With count 4: index 0 is the signing certificate, 3 the root, 1 and 2 numbered intermediates;
// with count 3, index 1 is the intermediate certificate; a single certificate is the signing
// certificate.
std::string RoleOf(size_t index, size_t count)
{
    if (index == 0) {
        return "the signing certificate";
    }
    if (index + 1 == count) {
        return "the root certificate";
    }
    return count > 3 ? "intermediate certificate " + std::to_string(index) : "the intermediate certificate";
}

} // namespace

std::string yxfChainOutsideValidity(const std::vector<yxsCertFacts>& chain, int64_t when)
{
    for (size_t i = 0; i < chain.size(); ++i) {
        const yxsCertFacts& cert = chain[i];
        if (cert.notBefore == 0 && cert.notAfter == 0) {
            return RoleOf(i, chain.size()) + " has validity dates that cannot be read";
        }
        if (when < cert.notBefore) {
            return RoleOf(i, chain.size()) + " is not valid before " + yxfFormatUtc(cert.notBefore, false);
        }
        // Both bounds are inclusive: when equal to notAfter still passes.
        if (when > cert.notAfter) {
            return RoleOf(i, chain.size()) + " expired on " + yxfFormatUtc(cert.notAfter, false);
        }
    }
    return std::string();
}

} // namespace plat
} // namespace yx
