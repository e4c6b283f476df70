// EHBS: the sampler's positions, collection across updates, finish and its SHA-1, and the
// 10 MiB chunking of files.
#include "cryptoTestUtil.h"
#include "yxCrypto/yxcHash.h"
#include "yxTestTempDir.h"

#include <deque>

using namespace yxtest;
using yx::cmn::yxcHash;
using yx::cmn::yxString;

namespace {

// A plain model of the sampler: queue of ranges, 4096 halvings, first-met byte values.
Bytes ModelSamples(const Bytes& chunk, std::vector<bool>* sampled = nullptr)
{
    // Ranges are half-open offsets into the chunk, starting with the whole chunk.
    std::deque<std::pair<uint32_t, uint32_t>> queue{{0, static_cast<uint32_t>(chunk.size())}};
    bool met[256] = {};
    Bytes out;
    // The number of steps is fixed whatever the chunk size, so short chunks revisit the same
    // midpoints many times.
    for (int step = 0; step < 4096; ++step) {
        const auto range = queue.front();
        queue.pop_front();
        // Trace for "abc": (0,3) gives offset 1, 'b'. That value is even, so (1,3) is queued
        // before (0,1). Then (1,3) gives offset 2, 'c'; 'a' at offset 0 follows, producing "bca".
        const uint32_t m = (range.first + range.second) >> 1;
        const unsigned char v = chunk.at(m);
        if (sampled != nullptr) {
            (*sampled)[m] = true;
        }
        // The low bit of the sampled value decides which half is visited first, so later positions
        // depend on the data.
        if (v & 1) {
            queue.push_back({range.first, m});
            queue.push_back({m, range.second});
        } else {
            queue.push_back({m, range.second});
            queue.push_back({range.first, m});
        }
        // Only the first occurrence of each value is recorded, so at most 256 bytes come out.
        if (!met[v]) {
            met[v] = true;
            out.push_back(v);
        }
    }
    return out;
}

std::string Sha1Hex(const Bytes& data)
{
    return ToHex(OsslDigest(EVP_sha1(), data));
}

// Each chunk goes in as one update, followed by one finish.
yxString Ehbs(const std::vector<Bytes>& chunks)
{
    yxcHash h;
    EXPECT_TRUE(h.EHBSInit());
    for (const Bytes& c : chunks) {
        EXPECT_TRUE(h.EHBSUpdate(c.data(), static_cast<unsigned int>(c.size())));
    }
    EXPECT_TRUE(h.EHBSFinish());
    return h.GetEHBS();
}

TEST(Ehbs, SmallChunksContributeTheirBytesInSamplingOrder)
{
    // The literal is the SHA-1 of "bca", as the next line confirms.
    EXPECT_EQ("31428e09ee847e56ed6a08a07d6baff4ce56070c", Ehbs({Text("abc")}));
    EXPECT_EQ(Sha1Hex(Text("bca")), Ehbs({Text("abc")}));
    // Following the model, "abcdefgh" samples in the order e, c, g, b, d, f, h, a.
    EXPECT_EQ(Sha1Hex(Text("ecgbdfha")), Ehbs({Text("abcdefgh")}));
    EXPECT_EQ(Sha1Hex(Text("x")), Ehbs({Text("x")}));
    // A single repeated value contributes one byte however long the chunk is.
    EXPECT_EQ(Sha1Hex(Text("z")), Ehbs({Bytes(5000, 'z')}));
    // Each update contributes its own samples, appended in order.
    EXPECT_EQ(Sha1Hex(Text("bcaecgbdfha")), Ehbs({Text("abc"), Text("abcdefgh")}));
}

TEST(Ehbs, RandomChunksMatchThePlainModel)
{
    std::mt19937 rng(71);
    for (int round = 0; round < 30; ++round) {
        // Ten short chunks are followed by chunks of up to 3,000,000 bytes.
        const size_t length = 1 + rng() % (round < 10 ? 50 : 3000000);
        Bytes chunk = RandomBytes(rng, length);
        if (round % 3 == 0) {
            for (auto& b : chunk) {
                b &= 0x0f; // few distinct values: sampling reaches them all early
            }
        }
        EXPECT_EQ(Sha1Hex(ModelSamples(chunk)), Ehbs({chunk})) << "length " << length;
    }
}

TEST(Ehbs, UnsampledBytesDoNotMatterButChunkingDoes)
{
    std::mt19937 rng(73);
    const Bytes data = RandomBytes(rng, 1 << 20);
    // 4096 halvings of 1 MiB reach at most 4096 offsets: change one they miss.
    std::vector<bool> sampled(data.size(), false);
    ModelSamples(data, &sampled);
    size_t offset = data.size() / 3;
    // Scan forward from a third of the way in to the first offset the model never sampled.
    while (sampled[offset]) {
        ++offset;
    }
    Bytes other = data;
    other[offset] ^= 0x55;
    EXPECT_EQ(Ehbs({data}), Ehbs({other}));
    // A sampled offset holding a value met nowhere else changes the result.
    Bytes third = data;
    for (auto& b : third) {
        // Clearing bit 0 makes every value even; 0x01 is then placed at the midpoint, which the
        // first step always samples.
        b &= 0xfe;
    }
    const Bytes evenOnly = third;
    third[data.size() / 2] = 0x01;
    EXPECT_NE(Ehbs({evenOnly}), Ehbs({third}));
    const Bytes first(data.begin(), data.begin() + data.size() / 2);
    const Bytes second(data.begin() + data.size() / 2, data.end());
    // Splitting changes the ranges, so the two halves sample other offsets than the whole.
    EXPECT_NE(Ehbs({data}), Ehbs({first, second}));
}

TEST(Ehbs, StateRulesAndSha1Sharing)
{
    yxcHash h;
    unsigned char raw[20];
    EXPECT_TRUE(h.EHBSInit());
    // With no samples collected, finishing fails and both text and raw digest are unavailable.
    EXPECT_FALSE(h.EHBSFinish()) << "no samples";
    EXPECT_EQ("", h.GetEHBS());
    EXPECT_FALSE(h.GetEHBS(raw));
    EXPECT_FALSE(h.EHBSUpdate(nullptr, 3));
    const Bytes abc = Text("abc");
    // A zero length is refused like a null pointer.
    EXPECT_FALSE(h.EHBSUpdate(abc.data(), 0));
    EXPECT_FALSE(h.EHBSFinish()) << "refused updates add nothing";

    // Finishing runs a whole SHA-1, replacing one in progress.
    h.SHA1Init();
    h.SHA1Update(abc.data(), 2);
    ASSERT_TRUE(h.EHBSUpdate(abc.data(), 3));
    ASSERT_TRUE(h.EHBSFinish());
    // The EHBS text equals the SHA-1 text, so the finish leaves its digest in the SHA-1 state.
    EXPECT_EQ(h.GetSHA1(), h.GetEHBS());
    ASSERT_TRUE(h.GetEHBS(raw));
    EXPECT_EQ(h.GetEHBS(), ToHex(raw, 20));
    EXPECT_FALSE(h.GetEHBS(nullptr));

    // Updates after a finish extend the same samples; the text waits for the next finish.
    const yxString firstText = h.GetEHBS();
    ASSERT_TRUE(h.EHBSUpdate(abc.data(), 3));
    EXPECT_EQ(firstText, h.GetEHBS());
    ASSERT_TRUE(h.EHBSFinish());
    // Samples from separate updates are concatenated without deduplication, giving "bcabca".
    EXPECT_EQ(Sha1Hex(Text("bcabca")), h.GetEHBS());

    EXPECT_TRUE(h.EHBSInit());
    // Init clears the previous text.
    EXPECT_EQ("", h.GetEHBS());
}

TEST(EhbsFile, FilesAreSampledIn10MiBChunks)
{
    TempDir dir;
    std::mt19937 rng(79);
    const size_t chunk = 10u * 1024u * 1024u;
    // Three bytes past 10 MiB give one full chunk and a 3-byte tail.
    const Bytes data = RandomBytes(rng, chunk + 3);
    const std::string path = dir.Write("big", data);
    yxcHash h;
    const yxString text = h.GetEHBSFromFile(path);
    EXPECT_EQ(Ehbs({Bytes(data.begin(), data.begin() + chunk), Bytes(data.begin() + chunk, data.end())}),
              text);
    // The file result is also stored as the current EHBS text.
    EXPECT_EQ(text, h.GetEHBS());
    EXPECT_EQ(Sha1Hex(Text("bca")), h.GetEHBSFromFile(dir.Write("abc", Text("abc"))));
}

TEST(EhbsFile, FailuresGiveEmptyTextAndKeepTheState)
{
    TempDir dir;
    const std::string empty = dir.Write("empty", Bytes());
    yxcHash h;
    const Bytes abc = Text("abc");
    h.EHBSInit();
    h.EHBSUpdate(abc.data(), 3);
    h.EHBSFinish();
    const yxString before = h.GetEHBS();
    EXPECT_EQ("", h.GetEHBSFromFile(empty));
    EXPECT_EQ("", h.GetEHBSFromFile(""));
    EXPECT_EQ("", h.GetEHBSFromFile(dir.Path() + "/missing"));
    // An empty file, an empty path and a missing file all leave the earlier text in place.
    EXPECT_EQ(before, h.GetEHBS());
}

} // namespace
