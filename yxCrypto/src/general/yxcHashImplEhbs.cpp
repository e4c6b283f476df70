// EHBS: a fingerprint of large data from 4096 sampled positions per chunk.
#include "general/yxcHashImpl.h"

#include "general/yxHashFile.h"
#include "yxCore/yxcStringUtil.h"

namespace yx {
namespace cmn {

namespace {

constexpr int kSamples = 4096;
constexpr uint32_t kOutSize = 1024;
constexpr uint32_t kFileChunk = 10u * 1024u * 1024u;

} // namespace

bool yxcHashImpl::EHBSInit()
{
    m_ehbsText.clear();
    m_ehbsSamples.clear();
    return true;
}

bool yxcHashImpl::EHBSUpdate(const unsigned char* data, unsigned int length)
{
    if (data == nullptr || length == 0) {
        return false;
    }
    unsigned char out[kOutSize] = {};
    const int32_t count = EHBS_Update(data, length, out, kOutSize);
    m_ehbsSamples.insert(m_ehbsSamples.end(), out, out + count);
    return true;
}

int32_t yxcHashImpl::EHBS_Update(const unsigned char* data, uint32_t length, unsigned char* out,
                                 uint32_t capacity)
{
    if (data == nullptr || length == 0 || out == nullptr || capacity == 0) {
        return 0;
    }
    // Each step takes one range and adds two, so the queue never holds more than
    // kSamples + 1 ranges: a ring of that size suffices.
    constexpr uint32_t ringSize = kSamples + 1;
    SIGNADDR ring[ringSize];
    uint32_t head = 0;
    uint32_t tail = 0;
    ring[tail++] = SIGNADDR{0, length};
    bool met[256] = {};
    uint32_t produced = 0;

    for (int step = 0; step < kSamples; ++step) {
        const SIGNADDR range = ring[head];
        head = (head + 1) % ringSize;
        // The sum wraps for chunks over 2 GiB; the offset then still lies inside the chunk.
        const uint32_t middle = (range.start + range.end) >> 1;
        const unsigned char value = data[middle < length ? middle : length - 1];
        if ((value & 1u) != 0) {
            ring[tail] = SIGNADDR{range.start, middle};
            ring[(tail + 1) % ringSize] = SIGNADDR{middle, range.end};
        } else {
            ring[tail] = SIGNADDR{middle, range.end};
            ring[(tail + 1) % ringSize] = SIGNADDR{range.start, middle};
        }
        tail = (tail + 2) % ringSize;
        if (!met[value]) {
            met[value] = true;
            out[produced++] = value;
            if (produced == capacity) {
                break;
            }
        }
    }
    return static_cast<int32_t>(produced);
}

bool yxcHashImpl::EHBSFinish()
{
    if (m_ehbsSamples.empty()) {
        return false;
    }
    SHA1Init();
    SHA1_Update(m_ehbsSamples.data(), static_cast<uint32_t>(m_ehbsSamples.size()));
    SHA1_Finish();
    m_ehbsText = GetSHA1();
    return true;
}

bool yxcHashImpl::GetEHBS(unsigned char* out)
{
    if (out == nullptr || m_ehbsSamples.empty()) {
        return false;
    }
    uint32_t length = static_cast<uint32_t>(m_ehbsText.length());
    return yxcStringUtil::ToHex(m_ehbsText, out, length);
}

yxString yxcHashImpl::GetEHBS()
{
    if (m_ehbsSamples.empty()) {
        return yxString();
    }
    return m_ehbsText;
}

yxString yxcHashImpl::GetEHBSFromFile(const yxString& path)
{
    yxcFile file;
    if (!_yxfOpenForDigest(path, file)) {
        return yxString();
    }
    EHBSInit();
    std::vector<unsigned char> chunk(kFileChunk);
    // Only the bytes of each read are sampled, so the buffer needs no clearing between reads.
    for (uint32_t got = file.Read(chunk.data(), kFileChunk); got != 0;
         got = file.Read(chunk.data(), kFileChunk)) {
        EHBSUpdate(chunk.data(), got);
    }
    chunk = std::vector<unsigned char>();
    EHBSFinish();
    file.Close();
    return GetEHBS();
}

} // namespace cmn
} // namespace yx
