// The record format: a literal computed outside this code, round trips, and every way a
// record can fail to decode.
#include "plat/yxSvcWire.h"

#include <gtest/gtest.h>

#include <limits>

using namespace yx::plat;

namespace {

using Bytes = std::vector<std::uint8_t>;

// {flags wants-reply, id 0x0102030405060708, {"a": true, "n": -2, "s": "hi"}}, built with
// Python's struct module.
const Bytes kKnownRecord = {0x59, 0x58, 0x53, 0x56, 0x01, 0x01, 0x00, 0x00, 0x08, 0x07, 0x06,
                            0x05, 0x04, 0x03, 0x02, 0x01, 0x01, 0x01, 0x00, 0x61, 0x01, 0x02,
                            0x01, 0x00, 0x6e, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                            0x03, 0x01, 0x00, 0x73, 0x02, 0x00, 0x00, 0x00, 0x68, 0x69};

// The same record that kKnownRecord holds, as a structure, so the encode and decode tests compare
// against one value.
yxsSVCRECORD KnownRecord()
{
    yxsSVCRECORD r;
    r.flags = yxSVC_FLAG_WANTS_REPLY;
    r.id = 0x0102030405060708ULL;
    r.body = {{"a", true}, {"n", std::int64_t{-2}}, {"s", std::string("hi")}};
    return r;
}

// Only success matters here; the decoded record is thrown away.
bool Decodes(const Bytes& b)
{
    yxsSVCRECORD r;
    return yxfSvcDecodeRecord(b.data(), b.size(), r);
}

// A header that passes the decoder's header checks, as the control in RejectsMalformedRecords
// shows; only the flags vary, so each flag case changes one thing.
Bytes Header(std::uint8_t flags = 0)
{
    return {'Y', 'X', 'S', 'V', 1, flags, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
}

// Takes a by value and returns it extended, so nested calls build a header followed by several
// entries.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(SvcWire, EncodesTheKnownRecordByteForByte)
{
    Bytes out;
    ASSERT_TRUE(yxfSvcEncodeRecord(KnownRecord(), out));
    // Equality with a literal built outside this code fixes the byte layout itself, not just
    // agreement between encoder and decoder.
    EXPECT_EQ(out, kKnownRecord);
}

TEST(SvcWire, DecodesTheKnownRecord)
{
    yxsSVCRECORD r;
    ASSERT_TRUE(yxfSvcDecodeRecord(kKnownRecord.data(), kKnownRecord.size(), r));
    const yxsSVCRECORD want = KnownRecord();
    EXPECT_EQ(r.flags, want.flags);
    EXPECT_EQ(r.id, want.id);
    EXPECT_EQ(r.body, want.body);
}

TEST(SvcWire, RoundTrips)
{
    // The length argument keeps the embedded NUL; built from the literal alone, the string would
    // end at its first byte.
    const std::string binary("\0\xff\x01 text", 8);
    const struct {
        const char* name;
        std::uint8_t flags;
        yxSvcDictionary body;
    } cases[] = {
        {"empty dictionary", 0, {}},
        {"reply", yxSVC_FLAG_IS_REPLY, {{"reply", true}}},
        {"false", yxSVC_FLAG_WANTS_REPLY, {{"b", false}}},
        {"integer limits",
         0,
         {{"max", std::numeric_limits<std::int64_t>::max()},
          {"min", std::numeric_limits<std::int64_t>::min()}}},
        {"binary string", 0, {{"data", binary}, {"empty", std::string()}}},
        {"longest key", 0, {{std::string(yxSVC_MAX_KEY, 'k'), true}}},
    };
    // Every case shares id 42 and must come back with equal flags, id and body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yxsSVCRECORD in;
        in.flags = c.flags;
        in.id = 42;
        in.body = c.body;
        Bytes bytes;
        ASSERT_TRUE(yxfSvcEncodeRecord(in, bytes));
        yxsSVCRECORD out;
        ASSERT_TRUE(yxfSvcDecodeRecord(bytes.data(), bytes.size(), out));
        EXPECT_EQ(out.flags, in.flags);
        EXPECT_EQ(out.id, in.id);
        EXPECT_EQ(out.body, in.body);
    }
}

// The control after the loop decodes boolA then boolB, so the duplicate, order and trailing cases
// fail only through how those valid entries are arranged.
TEST(SvcWire, RejectsMalformedRecords)
{
    // Two entries that differ only in their key.
    const Bytes boolA = {1, 1, 0, 'a', 1};
    const Bytes boolB = {1, 1, 0, 'b', 1};
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"short header", {'Y', 'X', 'S', 'V', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"wrong magic", {'Y', 'X', 'S', 'W', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"version 0", {'Y', 'X', 'S', 'V', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"version 2", {'Y', 'X', 'S', 'V', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"unknown flag", Header(0x04)},
        {"both reply flags", Header(yxSVC_FLAG_WANTS_REPLY | yxSVC_FLAG_IS_REPLY)},
        {"reserved set", {'Y', 'X', 'S', 'V', 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"entry cut in type", Cat(Header(), {1})},
        {"empty key", Cat(Header(), {1, 0, 0, 1})},
        {"key too long", Cat(Header(), {1, 0, 1})},
        {"key past end", Cat(Header(), {1, 5, 0, 'a'})},
        {"key with NUL", Cat(Header(), {1, 2, 0, 'a', 0, 1})},
        {"unknown type", Cat(Header(), {4, 1, 0, 'a', 1})},
        {"type 0", Cat(Header(), {0, 1, 0, 'a'})},
        {"bool 2", Cat(Header(), {1, 1, 0, 'a', 2})},
        {"bool missing", Cat(Header(), {1, 1, 0, 'a'})},
        {"integer cut", Cat(Header(), {2, 1, 0, 'a', 1, 2, 3, 4, 5, 6, 7})},
        {"string length past end", Cat(Header(), {3, 1, 0, 'a', 3, 0, 0, 0, 'x', 'y'})},
        {"string length huge", Cat(Header(), {3, 1, 0, 'a', 0xff, 0xff, 0xff, 0xff, 'x'})},
        {"duplicate key", Cat(Cat(Header(), boolA), boolA)},
        {"keys out of order", Cat(Cat(Header(), boolB), boolA)},
        {"trailing byte", Cat(Cat(Header(), boolA), {0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decodes(c.bytes));
    }
    EXPECT_TRUE(Decodes(Cat(Cat(Header(), boolA), boolB))); // the control: in order, it decodes
}

TEST(SvcWire, SizeLimitIsExact)
{
    // One string entry with key "s": 16 header + 1 + 2 + 1 + 4 = 24 bytes around the text.
    const std::size_t fits = yxSVC_MAX_RECORD - 24;
    // With the 24 bytes of framing, fits bytes of text make a record exactly yxSVC_MAX_RECORD
    // long; one more byte of text must be refused.
    yxsSVCRECORD r;
    r.body["s"] = std::string(fits, 'x');
    Bytes bytes;
    ASSERT_TRUE(yxfSvcEncodeRecord(r, bytes));
    EXPECT_EQ(bytes.size(), yxSVC_MAX_RECORD);
    EXPECT_TRUE(Decodes(bytes));

    r.body["s"] = std::string(fits + 1, 'x');
    // Starting from {7} shows that a refused encode leaves the output as it was, neither cleared
    // nor appended to.
    Bytes untouched = {7};
    EXPECT_FALSE(yxfSvcEncodeRecord(r, untouched));
    EXPECT_EQ(untouched, Bytes{7});

    bytes.push_back(0); // one byte over, even though the entry itself would still parse
    EXPECT_FALSE(Decodes(bytes));
}

// Each case is one the decoder rejects; the encoder must refuse it too and leave out empty.
TEST(SvcWire, EncoderRefusesWhatCannotBeDecoded)
{
    const struct {
        const char* name;
        std::uint8_t flags;
        yxSvcDictionary body;
    } cases[] = {
        {"both reply flags", yxSVC_FLAG_WANTS_REPLY | yxSVC_FLAG_IS_REPLY, {}},
        {"unknown flag", 0x80, {}},
        {"empty key", 0, {{"", true}}},
        {"key with NUL", 0, {{std::string("a\0b", 3), true}}},
        {"key too long", 0, {{std::string(yxSVC_MAX_KEY + 1, 'k'), true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yxsSVCRECORD r;
        r.flags = c.flags;
        r.body = c.body;
        Bytes out;
        EXPECT_FALSE(yxfSvcEncodeRecord(r, out));
        EXPECT_TRUE(out.empty());
    }
}
