/*
 * Encodes and decodes the code directory, the byte string that a signature block carries as its
 * signed content, and checks the two texts it holds. Encoding writes the fields in a fixed order,
 * big-endian. Decoding reads them back through a bounded Reader that fails instead of running past
 * the buffer. It accepts only an exact encoding of the current version, so encoding the decoded
 * fields again yields the same bytes.
 */
#include "yxCodeDirectory.h"

#include "plat/yxcCodeSign.h"

#include <cstring>
#include <utility>

namespace yx {
namespace plat {

namespace {
constexpr uint8_t kMagic[4] = {'Y', 'X', 'C', 'D'};
constexpr uint8_t kHashSha256 = 1;

// Accepts ASCII space through tilde only. A byte of 0x80 or above fails whether char is signed
// (negative) or unsigned (above 0x7e).
bool IsPrintable(char c)
{
    return c >= 0x20 && c <= 0x7e;
}

// Keeps only the low 16 bits of v, so encoding checks both texts against their maximums before
// their lengths get here.
void PutU16(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Reads forward through a bounded buffer; every read checks what is left.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}
    bool Bytes(void* to, size_t n)
    {
        if (n > m_left) {
            return false;
        }
        std::memcpy(to, m_p, n);
        m_p += n;
        m_left -= n;
        return true;
    }
    bool U16(size_t& v)
    {
        uint8_t b[2];
        if (!Bytes(b, 2)) {
            return false;
        }
        // Big-endian: the bytes 0x01 0x02 give 258.
        v = (size_t(b[0]) << 8) | b[1];
        return true;
    }
    bool Text(size_t n, std::string& s)
    {
        if (n > m_left) {
            return false;
        }
        s.assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        m_left -= n;
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint8_t b[8];
        if (!Bytes(b, sizeof(b))) {
            return false;
        }
        v = 0;
        for (uint8_t x : b) {
            v = (v << 8) | x;
        }
        return true;
    }
    bool AtEnd() const { return m_left == 0; }

private:
    const uint8_t* m_p;
    size_t m_left;
};
} // namespace

// Double quotes and backslashes are refused because yxfDefaultRequirement places the identifier
// between double quotes in the requirement text.
bool yxfIsValidIdentifier(const std::string& identifier)
{
    if (identifier.empty() || identifier.size() > yxIDENTIFIER_MAX) {
        return false;
    }
    for (char c : identifier) {
        if (!IsPrintable(c) || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool yxfIsValidRequirementText(const std::string& text)
{
    if (text.empty() || text.size() > yxREQUIREMENT_MAX) {
        return false;
    }
    for (char c : text) {
        if (!IsPrintable(c)) {
            return false;
        }
    }
    return true;
}

bool yxfEncodeCodeDirectory(const yxsCodeDirectory& cd, std::vector<uint8_t>& out)
{
    out.clear();
    // Both texts are checked before anything is written, so a refused directory leaves out empty.
    if (!yxfIsValidIdentifier(cd.identifier) || !yxfIsValidRequirementText(cd.requirements)) {
        return false;
    }
    out.insert(out.end(), kMagic, kMagic + sizeof(kMagic));
    out.push_back(yxCODE_DIRECTORY_VERSION);
    out.push_back(kHashSha256);
    // Two reserved zero bytes, which decoding requires.
    PutU16(out, 0);
    // The signed length as eight big-endian bytes, most significant byte first (shift 56 down to
    // 0).
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(cd.signedLength >> shift));
    }
    PutU16(out, cd.identifier.size());
    out.insert(out.end(), cd.identifier.begin(), cd.identifier.end());
    out.insert(out.end(), cd.sha256, cd.sha256 + yxSHA256_SIZE);
    PutU16(out, cd.requirements.size());
    out.insert(out.end(), cd.requirements.begin(), cd.requirements.end());
    return true;
}

yxeCodeDirectoryDecode yxfDecodeCodeDirectory(const uint8_t* data, size_t size, yxsCodeDirectory& out)
{
    constexpr auto kBad = yxeCodeDirectoryDecode::Bad;
    Reader r(data, size);
    uint8_t head[8];
    if (!r.Bytes(head, sizeof(head)) || std::memcmp(head, kMagic, sizeof(kMagic)) != 0) {
        return kBad;
    }
    // A version from 1 up to one below the current version is reported as OlderLayout before the
    // hash kind and reserved bytes are looked at. Version 0, or any version above the current one,
    // is Bad.
    if (head[4] >= 1 && head[4] < yxCODE_DIRECTORY_VERSION) {
        return yxeCodeDirectoryDecode::OlderLayout;
    }
    if (head[4] != yxCODE_DIRECTORY_VERSION || head[5] != kHashSha256 || head[6] != 0 || head[7] != 0) {
        return kBad;
    }
    yxsCodeDirectory cd;
    size_t n = 0;
    // A length above yxSIGNED_FILE_MAX could never match a file that the signer is able to read,
    // so it is refused here.
    if (!r.U64(cd.signedLength) || cd.signedLength > yxSIGNED_FILE_MAX) {
        return kBad;
    }
    if (!r.U16(n) || !r.Text(n, cd.identifier) || !yxfIsValidIdentifier(cd.identifier)) {
        return kBad;
    }
    if (!r.Bytes(cd.sha256, yxSHA256_SIZE)) {
        return kBad;
    }
    if (!r.U16(n) || !r.Text(n, cd.requirements) || !yxfIsValidRequirementText(cd.requirements)) {
        return kBad;
    }
    // Trailing bytes make the encoding inexact and are refused.
    if (!r.AtEnd()) {
        return kBad;
    }
    // out is written only on success, so a failed decode leaves the caller's directory as it was.
    out = std::move(cd);
    return yxeCodeDirectoryDecode::Ok;
}

} // namespace plat
} // namespace yx
