#include "yxCmsShape.h"

namespace yx {
namespace plat {

namespace {

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kSet = 0x31;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kExplicit0 = 0xA0; // [0] constructed: the SignedData, or the certificate set
constexpr uint8_t kImplicit1 = 0xA1; // [1] constructed: revocation lists

// One element: its tag, where its contents start and how long they are.
struct Element {
    uint8_t tag = 0;
    size_t start = 0;
    size_t length = 0;
    size_t End() const { return start + length; }
};

// Reads the header at pos within [pos, end). Single-byte tags only (all a SignedData outline
// uses); definite lengths of at most four bytes, in their shortest form as DER demands.
bool ReadElement(const uint8_t* der, size_t pos, size_t end, Element& out)
{
    if (pos >= end || end - pos < 2) {
        return false;
    }
    out.tag = der[pos];
    if ((out.tag & 0x1F) == 0x1F) {
        return false;
    }
    size_t length = der[pos + 1];
    pos += 2;
    if (length & 0x80) {
        const size_t bytes = length & 0x7F;
        if (bytes == 0 || bytes > 4 || end - pos < bytes || der[pos] == 0) {
            return false; // indefinite, too long, or not minimal
        }
        length = 0;
        for (size_t i = 0; i < bytes; ++i) {
            length = (length << 8) | der[pos + i];
        }
        pos += bytes;
        if (length < 0x80) {
            return false;
        }
    }
    if (length > end - pos) {
        return false;
    }
    out.start = pos;
    out.length = length;
    return true;
}

// The number of elements in [pos, end), stopping as soon as it passes limit.
bool CountElements(const uint8_t* der, size_t pos, size_t end, size_t limit, size_t& count)
{
    count = 0;
    while (pos < end) {
        Element e;
        if (!ReadElement(der, pos, end, e) || ++count > limit) {
            return false;
        }
        pos = e.End();
    }
    return true;
}

} // namespace

bool yxfCmsShapeOk(const uint8_t* der, size_t size, size_t maxCertificates)
{
    Element info;
    if (!der || !ReadElement(der, 0, size, info) || info.tag != kSequence || info.End() != size) {
        return false;
    }
    Element type;
    Element wrapper;
    if (!ReadElement(der, info.start, info.End(), type) || type.tag != kOid ||
        !ReadElement(der, type.End(), info.End(), wrapper) || wrapper.tag != kExplicit0 ||
        wrapper.End() != info.End()) {
        return false;
    }
    Element signedData;
    if (!ReadElement(der, wrapper.start, wrapper.End(), signedData) || signedData.tag != kSequence ||
        signedData.End() != wrapper.End()) {
        return false;
    }
    // version, digestAlgorithms, encapContentInfo, [0] certificates, [1] crls, signerInfos
    Element version;
    Element digests;
    Element content;
    if (!ReadElement(der, signedData.start, signedData.End(), version) || version.tag != kInteger ||
        !ReadElement(der, version.End(), signedData.End(), digests) || digests.tag != kSet ||
        !ReadElement(der, digests.End(), signedData.End(), content) || content.tag != kSequence) {
        return false;
    }
    Element next;
    if (!ReadElement(der, content.End(), signedData.End(), next)) {
        return false;
    }
    if (next.tag == kExplicit0) {
        size_t certificates = 0;
        if (!CountElements(der, next.start, next.End(), maxCertificates, certificates) ||
            !ReadElement(der, next.End(), signedData.End(), next)) {
            return false;
        }
    }
    if (next.tag == kImplicit1 || next.tag != kSet || next.End() != signedData.End()) {
        return false;
    }
    size_t signers = 0;
    return CountElements(der, next.start, next.End(), 1, signers) && signers == 1;
}

} // namespace plat
} // namespace yx
