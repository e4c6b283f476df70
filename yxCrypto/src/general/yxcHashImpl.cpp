/*
 * Computes SHA-1, SHA-256 and MD5 digests in two ways: step by step through Init, Update, Finish
 * and Get calls, or over a whole file through DigestFile. Each algorithm keeps its own heap
 * context, so runs of different algorithms can be interleaved on one object. Update calls go
 * through Absorb, which tops up the 64-byte block buffer, hands whole blocks to the block function
 * and keeps the tail. Finish appends the 0x80 padding and the length, then stores the state words
 * as the digest. The Get calls read that stored digest, so they give the result of a run only
 * after its Finish.
 */
#include "general/yxcHashImpl.h"

#include "general/yxBytes.h"
#include "general/yxCpuFeatures.h"
#include "general/yxHashCores.h"
#include "general/yxHashFile.h"
#include "general/yxHexText.h"

#include <cstring>

namespace yx {
namespace cmn {

namespace {

// Only the first byte is 0x80 and the rest are zero. Finish takes between 1 and 64 bytes from the
// front of this array, so 64 bytes cover every case.
const unsigned char SHA1_PADDING[64] = {0x80};
const unsigned char SHA2_PADDING[64] = {0x80};
const unsigned char MD5_PADDING[64] = {0x80};

// Per-word multipliers of the MD5 seed.
const uint32_t MD5_SEED_FACTORS[4] = {0x9e3779b9u, 0x7f4a7c15u, 0x85ebca6bu, 0xc2b2ae35u};

// Read size of the file procedures: one fixed buffer, reused for every block.
constexpr uint32_t kFileBlock = 4096;

// Fills a partly used block buffer first, then compresses whole blocks straight from the
// input and keeps the tail. `left` is the number of bytes already in the buffer.
template <typename Compress>
void Absorb(unsigned char* buffer, uint32_t left, const unsigned char* data, uint32_t length,
            Compress compress)
{
    // Only a partly filled buffer is topped up. With left 10 and length 200, 54 bytes complete the
    // buffer, 128 bytes go straight to compress as two blocks, and the last 18 land at buffer[0].
    // If the input cannot complete the buffer, this step is skipped and the bytes are appended
    // after the first `left`.
    if (left != 0 && length >= 64 - left) {
        const uint32_t fill = 64 - left;
        std::memcpy(buffer + left, data, fill);
        compress(buffer, 1);
        data += fill;
        length -= fill;
        left = 0;
    }
    const size_t blocks = length / 64;
    if (blocks != 0) {
        compress(data, blocks);
        data += blocks * 64;
        length -= static_cast<uint32_t>(blocks * 64);
    }
    // If left is still nonzero here, length is below 64 - left, so the copy stays inside the
    // 64-byte buffer.
    if (length != 0) {
        std::memcpy(buffer + left, data, length);
    }
}

// Adds a byte count to a two-word counter, carrying into the high word.
void AddCount(uint32_t count[2], uint32_t amount)
{
    // Unsigned addition wraps, so a sum smaller than the amount added means the low word passed
    // 2^32.
    count[0] += amount;
    if (count[0] < amount) {
        ++count[1];
    }
}

// The whole-file digest procedure shared by SHA-1, SHA-256 and MD5.
template <typename Start, typename Absorber, typename Done>
yxString DigestFile(const yxString& path, Start start, Absorber absorb, Done done)
{
    yxcFile file;
    // A path that cannot be opened yields an empty string and leaves the context as it was,
    // because start runs only after the open succeeds.
    if (!_yxfOpenForDigest(path, file)) {
        return yxString();
    }
    start();
    unsigned char block[kFileBlock];
    // A read error ends the loop like the end of the file does.
    for (uint32_t got = file.Read(block, kFileBlock); got != 0; got = file.Read(block, kFileBlock)) {
        absorb(block, got);
    }
    yxString text = done();
    file.Close();
    return text;
}

} // namespace

// Contexts start zeroed so that reading one before its Init reads defined bytes.
yxcHashImpl::yxcHashImpl() : m_pSha1(new yxsSHA1_CTX()), m_pSha2(new yxsSHA2_CTX()), m_pMd5(new yxsMD5_CTX())
{
}

yxcHashImpl::~yxcHashImpl() = default;

// ---- SHA-1 ----

bool yxcHashImpl::SHA1Init()
{
    // SHA-1 has no separate private init, so the file procedure calls this public one. Zeroing
    // count also sets the buffer fill, count & 63, to 0.
    m_pSha1->count[0] = 0;
    m_pSha1->count[1] = 0;
    m_pSha1->state[0] = 0x67452301u;
    m_pSha1->state[1] = 0xefcdab89u;
    m_pSha1->state[2] = 0x98badcfeu;
    m_pSha1->state[3] = 0x10325476u;
    m_pSha1->state[4] = 0xc3d2e1f0u;
    return true;
}

// Null data or a zero length is refused without touching the context. The private SHA1_Update has
// no such check, and internal callers use it.
bool yxcHashImpl::SHA1Update(const unsigned char* data, unsigned int length)
{
    if (data == nullptr || length == 0) {
        return false;
    }
    SHA1_Update(data, length);
    return true;
}

// Always returns true. Finish feeds the padding through Update, so count and state change, and a
// new digest needs SHA1Init first.
bool yxcHashImpl::SHA1Finish()
{
    SHA1_Finish();
    return true;
}

// out must have room for 20 bytes, the size of the digest field.
bool yxcHashImpl::GetSHA1(unsigned char* out)
{
    if (out == nullptr) {
        return false;
    }
    std::memcpy(out, m_pSha1->digest, sizeof m_pSha1->digest);
    return true;
}

yxString yxcHashImpl::GetSHA1()
{
    return _yxfDigestText(m_pSha1->digest, sizeof m_pSha1->digest);
}

yxString yxcHashImpl::GetSHA1FromFile(const yxString& path)
{
    return DigestFile(
        path, [this] { SHA1Init(); },
        [this](const unsigned char* data, uint32_t length) { SHA1_Update(data, length); },
        [this] {
            SHA1_Finish();
            return GetSHA1();
        });
}

// The path is chosen again on every call. Both paths advance state over count consecutive 64-byte
// blocks.
void yxcHashImpl::SHA1_Transform(const unsigned char* blocks, size_t count)
{
    if (_yxfUseShaInstructions()) {
        _yxfSha1BlocksShaExt(m_pSha1->state, blocks, count);
    } else {
        _yxfSha1Blocks(m_pSha1->state, blocks, count);
    }
}

void yxcHashImpl::SHA1_Update(const unsigned char* data, uint32_t length)
{
    // The fill level is read before the count grows. count is in bytes, so its low six bits are
    // the bytes waiting in buffer.
    const uint32_t left = m_pSha1->count[0] & 63;
    AddCount(m_pSha1->count, length);
    Absorb(m_pSha1->buffer, left, data, length,
           [this](const unsigned char* blocks, size_t count) { SHA1_Transform(blocks, count); });
}

void yxcHashImpl::SHA1_Finish()
{
    unsigned char bits[8];
    // The bit length is taken before the padding updates are counted. Bytes become bits by a
    // three-bit shift across both words: count {0x20000000, 0} gives high word 1 and low word 0,
    // which is 2^32 bits.
    _yxfStoreBe32(bits, (m_pSha1->count[1] << 3) | (m_pSha1->count[0] >> 29));
    _yxfStoreBe32(bits + 4, m_pSha1->count[0] << 3);
    // Padding brings the fill to 56 so that the 8 length bytes close a block. An empty input takes
    // 56 + 8 bytes, one block. A fill of 60 takes 60 bytes of padding, reaching 120, and the
    // length then makes 128.
    const uint32_t last = m_pSha1->count[0] & 63;
    SHA1_Update(SHA1_PADDING, last < 56 ? 56 - last : 120 - last);
    SHA1_Update(bits, sizeof bits);
    // Storing the five state words big-endian gives the 20 digest bytes.
    for (int i = 0; i < 5; ++i) {
        _yxfStoreBe32(m_pSha1->digest + 4 * i, m_pSha1->state[i]);
    }
}

// ---- SHA-256 ----

bool yxcHashImpl::SHA2Init()
{
    // Public entry to SHA2_Init; the file procedure calls SHA2_Init directly.
    return SHA2_Init();
}

bool yxcHashImpl::SHA2_Init()
{
    static const uint32_t initial[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                        0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    m_pSha2->count[0] = 0;
    m_pSha2->count[1] = 0;
    std::memcpy(m_pSha2->state, initial, sizeof initial);
    return true;
}

bool yxcHashImpl::SHA2Update(const unsigned char* data, unsigned int length)
{
    if (data == nullptr || length == 0) {
        return false;
    }
    SHA2_Update(data, length);
    return true;
}

bool yxcHashImpl::SHA2Finish()
{
    SHA2_Finish();
    return true;
}

bool yxcHashImpl::GetSHA2(unsigned char* out)
{
    if (out == nullptr) {
        return false;
    }
    std::memcpy(out, m_pSha2->digest, sizeof m_pSha2->digest);
    return true;
}

yxString yxcHashImpl::GetSHA2()
{
    return _yxfDigestText(m_pSha2->digest, sizeof m_pSha2->digest);
}

yxString yxcHashImpl::GetSHA2FromFile(const yxString& path)
{
    return DigestFile(
        path, [this] { SHA2_Init(); },
        [this](const unsigned char* data, uint32_t length) { SHA2_Update(data, length); },
        [this] {
            SHA2_Finish();
            return GetSHA2();
        });
}

void yxcHashImpl::SHA2_Transform(const unsigned char* blocks, size_t count)
{
    if (_yxfUseShaInstructions()) {
        _yxfSha256BlocksShaExt(m_pSha2->state, blocks, count);
    } else {
        _yxfSha256Blocks(m_pSha2->state, blocks, count);
    }
}

void yxcHashImpl::SHA2_Update(const unsigned char* data, uint32_t length)
{
    const uint32_t left = m_pSha2->count[0] & 63;
    AddCount(m_pSha2->count, length);
    Absorb(m_pSha2->buffer, left, data, length,
           [this](const unsigned char* blocks, size_t count) { SHA2_Transform(blocks, count); });
}

void yxcHashImpl::SHA2_Finish()
{
    unsigned char bits[8];
    // Same length and padding scheme as SHA1_Finish. Here eight state words make the 32 digest
    // bytes.
    _yxfStoreBe32(bits, (m_pSha2->count[1] << 3) | (m_pSha2->count[0] >> 29));
    _yxfStoreBe32(bits + 4, m_pSha2->count[0] << 3);
    const uint32_t last = m_pSha2->count[0] & 63;
    SHA2_Update(SHA2_PADDING, last < 56 ? 56 - last : 120 - last);
    SHA2_Update(bits, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        _yxfStoreBe32(m_pSha2->digest + 4 * i, m_pSha2->state[i]);
    }
}

// ---- MD5 ----

bool yxcHashImpl::MD5Init(unsigned int seed)
{
    return MD5_Init(seed);
}

bool yxcHashImpl::MD5_Init(unsigned int seed)
{
    static const uint32_t initial[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    m_pMd5->count[0] = 0;
    m_pMd5->count[1] = 0;
    // Seed 0 keeps the standard MD5 starting words. Any other seed adds seed times that word's
    // factor, wrapping modulo 2^32. GetMD5FromFile always uses seed 0.
    for (int i = 0; i < 4; ++i) {
        m_pMd5->state[i] = initial[i] + seed * MD5_SEED_FACTORS[i];
    }
    return true;
}

bool yxcHashImpl::MD5Update(const unsigned char* data, unsigned int length)
{
    if (data == nullptr || length == 0) {
        return false;
    }
    MD5_Update(data, length);
    return true;
}

bool yxcHashImpl::MD5Finish()
{
    MD5_Finish();
    return true;
}

bool yxcHashImpl::GetMD5(unsigned char* out)
{
    if (out == nullptr) {
        return false;
    }
    std::memcpy(out, m_pMd5->digest, sizeof m_pMd5->digest);
    return true;
}

yxString yxcHashImpl::GetMD5()
{
    return _yxfDigestText(m_pMd5->digest, sizeof m_pMd5->digest);
}

yxString yxcHashImpl::GetMD5FromFile(const yxString& path)
{
    return DigestFile(
        path, [this] { MD5_Init(0); },
        [this](const unsigned char* data, uint32_t length) { MD5_Update(data, length); },
        [this] {
            MD5_Finish();
            return GetMD5();
        });
}

void yxcHashImpl::MD5_Transform(const unsigned char* blocks, size_t count)
{
    _yxfMd5Blocks(m_pMd5->state, blocks, count);
}

void yxcHashImpl::MD5_Update(const unsigned char* data, uint32_t length)
{
    // MD5 counts bits, so the bytes waiting in buffer are (count >> 3) & 63.
    const uint32_t left = (m_pMd5->count[0] >> 3) & 63;
    const uint32_t low = m_pMd5->count[0];
    // length << 3 drops the top three bits of length, and those go to the high word through length
    // >> 29. The carry check handles the low word wrapping. For example, length 0x20000000 adds 0
    // to the low word and 1 to the high word, which is 2^32 bits.
    m_pMd5->count[0] = low + (length << 3);
    if (m_pMd5->count[0] < low) {
        ++m_pMd5->count[1];
    }
    m_pMd5->count[1] += length >> 29;
    Absorb(m_pMd5->buffer, left, data, length,
           [this](const unsigned char* blocks, size_t count) { MD5_Transform(blocks, count); });
}

void yxcHashImpl::MD5_Finish()
{
    unsigned char bits[8];
    // Unlike the SHA code, the count is already in bits and is written little-endian, low word
    // first. The state words below are stored little-endian too.
    _yxfStoreLe32(bits, m_pMd5->count[0]);
    _yxfStoreLe32(bits + 4, m_pMd5->count[1]);
    const uint32_t last = (m_pMd5->count[0] >> 3) & 63;
    MD5_Update(MD5_PADDING, last < 56 ? 56 - last : 120 - last);
    MD5_Update(bits, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        _yxfStoreLe32(m_pMd5->digest + 4 * i, m_pMd5->state[i]);
    }
}

} // namespace cmn
} // namespace yx
