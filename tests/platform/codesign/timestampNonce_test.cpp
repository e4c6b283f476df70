// The nonce of a timestamp request must survive the authority's round trip: encoded, decoded
// and echoed, it has to compare equal to what the request holds, whatever the random bytes.
#include "yxTimestamp.h"

#include <openssl/asn1.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using yx::plat::yxfTimestampNonce;

namespace {

struct IntegerFree {
    void operator()(ASN1_INTEGER* p) const { ASN1_INTEGER_free(p); }
};
using Integer = std::unique_ptr<ASN1_INTEGER, IntegerFree>;

// What an authority echoes: the nonce as it decoded it from the request's DER.
Integer Echoed(const ASN1_INTEGER* nonce)
{
    unsigned char* der = nullptr;
    const int n = i2d_ASN1_INTEGER(nonce, &der);
    const unsigned char* p = der;
    Integer echoed(n > 0 ? d2i_ASN1_INTEGER(nullptr, &p, n) : nullptr);
    OPENSSL_free(der);
    return echoed;
}

TEST(TimestampNonce, EchoComparesEqualForEveryLeadingByte)
{
    const std::vector<std::vector<unsigned char>> cases = {
        {0x00, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde}, // a leading zero byte (1 in 256 requests)
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, // several
        {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // the top bit set: still positive
        {0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, // the top bit clear, all others set
        {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, // every bit set
    };
    for (const std::vector<unsigned char>& bytes : cases) {
        const Integer nonce(yxfTimestampNonce(bytes.data(), bytes.size()));
        ASSERT_TRUE(nonce) << int(bytes[0]);
        const Integer echoed = Echoed(nonce.get());
        ASSERT_TRUE(echoed) << int(bytes[0]);
        EXPECT_EQ(ASN1_INTEGER_cmp(nonce.get(), echoed.get()), 0) << int(bytes[0]);
        uint64_t value = 0;
        ASSERT_EQ(ASN1_INTEGER_get_uint64(&value, echoed.get()), 1);
        uint64_t expected = 0;
        for (unsigned char b : bytes) {
            expected = expected << 8 | b;
        }
        EXPECT_EQ(value, expected) << int(bytes[0]);
    }
}

} // namespace
