// RFC 3161 timestamps of a signature, as Authenticode keeps them: the time-stamping authority
// signs the SHA-256 of the signer's signature value, and the token (a CMS SignedData) travels
// as the signer's unsigned attribute id-aa-timeStampToken.
#pragma once

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

// Asks the authority at url (http:// only) for a token over the signer's signature value and
// checks that the answer is a granted token for exactly that request. why (may be null) gets a
// sentence on failure, except when the granted token cannot be copied out.
bool yxfRequestTimestamp(const std::string& url, const std::vector<uint8_t>& signatureValue,
                         std::vector<uint8_t>& token, std::string* why = nullptr);

// A request's nonce from n random bytes, as the positive INTEGER they spell, in its canonical
// form: the authority echoes the nonce as it decoded it, and a leading zero byte kept here
// would make the echo compare unequal. nullptr when it cannot be made; free with
// ASN1_INTEGER_free.
ASN1_INTEGER* yxfTimestampNonce(const unsigned char* bytes, size_t n);

// The DER bytes of the signer's signature value.
bool yxfSignatureValue(CMS_SignerInfo* si, std::vector<uint8_t>& value);
// Stores token as the signer's unsigned timestamp attribute.
bool yxfAttachTimestamp(CMS_SignerInfo* si, const std::vector<uint8_t>& token);

enum class yxeTimestampCheck { Absent, Valid, Invalid };
// Verifies the signer's token (if any) against anchor: its signature, the authority's chain
// (judged at the time-stamped time), and that it stamps this signer's signature value.
// On Valid, when holds the time-stamped time.
yxeTimestampCheck yxfCheckTimestamp(CMS_SignerInfo* si, X509* anchor, int64_t& when);

// What the signer's token states, unverified: its time and its signer's subject. False when
// there is no token that decodes.
bool yxfDescribeTimestamp(CMS_SignerInfo* si, std::string& time, std::string& authority);

} // namespace plat
} // namespace yx
