/*
 * Encodes a record into, and decodes it from, the byte layout described in the wire header.
 * Encoding builds the whole record in a local buffer and hands it over only on success. Decoding
 * does the same with a local record. Decoding reads through a Reader that bounds every read by the
 * bytes left, so a malformed length fails instead of reading past the end.
 */
#include "plat/yxSvcWire.h"

#include <cstring>

namespace yx {
namespace plat {

namespace {

constexpr std::uint8_t kMagic[4] = {'Y', 'X', 'S', 'V'};
constexpr std::uint8_t kTypeBool = 1;
constexpr std::uint8_t kTypeInt = 2;
constexpr std::uint8_t kTypeString = 3;
constexpr std::uint8_t kKnownFlags = yxSVC_FLAG_WANTS_REPLY | yxSVC_FLAG_IS_REPLY;

bool FlagsValid(std::uint8_t flags)
{
    // Bits outside the two known flags fail, and so does setting both: 0x00, 0x01 and 0x02 pass,
    // while 0x03 and 0x04 do not.
    return (flags & ~kKnownFlags) == 0 && flags != kKnownFlags;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Reads forward through one record; every read is checked against what is left.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_p(data), m_left(size) {}
    bool Done() const { return m_left == 0; }
    // Assembles the bytes least significant first, and moves nothing when too few are left: 0x34
    // then 0x12, read with bytes 2, give 0x1234.
    bool Le(std::uint64_t& value, int bytes)
    {
        if (m_left < static_cast<std::size_t>(bytes)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint64_t>(m_p[i]) << (8 * i);
        }
        Skip(static_cast<std::size_t>(bytes));
        return true;
    }
    bool Bytes(std::size_t n, std::string& out)
    {
        if (m_left < n) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(m_p), n);
        Skip(n);
        return true;
    }

private:
    void Skip(std::size_t n)
    {
        m_p += n;
        m_left -= n;
    }
    const std::uint8_t* m_p;
    std::size_t m_left;
};

bool ReadValue(Reader& r, std::uint64_t type, yxSvcValue& value)
{
    std::uint64_t n = 0;
    switch (type) {
    case kTypeBool:
        if (!r.Le(n, 1) || n > 1) {
            return false;
        }
        value = (n == 1);
        return true;
    case kTypeInt:
        if (!r.Le(n, 8)) {
            return false;
        }
        // The bits carry over unchanged, so a value encoded from a negative int64 decodes to the
        // same negative number.
        value = static_cast<std::int64_t>(n);
        return true;
    case kTypeString: {
        std::string s;
        // The 4-byte length is checked against the bytes left before anything is copied, so an
        // oversized length fails without allocating it.
        if (!r.Le(n, 4) || !r.Bytes(static_cast<std::size_t>(n), s)) {
            return false;
        }
        value = std::move(s);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool yxfSvcEncodeRecord(const yxsSVCRECORD& record, std::vector<std::uint8_t>& out)
{
    if (!FlagsValid(record.flags)) {
        return false;
    }
    std::vector<std::uint8_t> buf(kMagic, kMagic + 4);
    buf.push_back(yxSVC_WIRE_VERSION);
    buf.push_back(record.flags);
    PutLe(buf, 0, 2);
    PutLe(buf, record.id, 8);
    // The map yields keys in the order std::string's operator< gives, which is the same comparison
    // the decoder enforces, so no sorting is needed here.
    for (const auto& [key, value] : record.body) {
        if (key.empty() || key.size() > yxSVC_MAX_KEY || key.find('\0') != std::string::npos) {
            return false;
        }
        const std::uint8_t type = std::holds_alternative<bool>(value)           ? kTypeBool
                                  : std::holds_alternative<std::int64_t>(value) ? kTypeInt
                                                                                : kTypeString;
        const std::size_t valueSize = type == kTypeBool  ? 1
                                      : type == kTypeInt ? 8
                                                         : 4 + std::get<std::string>(value).size();
        // The room left is computed by subtraction, and the buffer so far never exceeds
        // yxSVC_MAX_RECORD, so the check cannot wrap the way adding to buf.size() might.
        if (1 + 2 + key.size() + valueSize > yxSVC_MAX_RECORD - buf.size()) {
            return false;
        }
        buf.push_back(type);
        PutLe(buf, key.size(), 2);
        buf.insert(buf.end(), key.begin(), key.end());
        if (type == kTypeBool) {
            buf.push_back(std::get<bool>(value) ? 1 : 0);
        } else if (type == kTypeInt) {
            PutLe(buf, static_cast<std::uint64_t>(std::get<std::int64_t>(value)), 8);
        } else {
            const std::string& s = std::get<std::string>(value);
            PutLe(buf, s.size(), 4);
            buf.insert(buf.end(), s.begin(), s.end());
        }
    }
    out = std::move(buf);
    return true;
}

bool yxfSvcDecodeRecord(const std::uint8_t* data, std::size_t size, yxsSVCRECORD& out)
{
    if (data == nullptr || size < yxSVC_HEADER_SIZE || size > yxSVC_MAX_RECORD) {
        return false;
    }
    if (std::memcmp(data, kMagic, 4) != 0 || data[4] != yxSVC_WIRE_VERSION) {
        return false;
    }
    yxsSVCRECORD rec;
    rec.flags = data[5];
    if (!FlagsValid(rec.flags) || data[6] != 0 || data[7] != 0) {
        return false;
    }
    // The first 8 header bytes were checked directly above, so the Reader starts at the id field.
    Reader r(data + 8, size - 8);
    if (!r.Le(rec.id, 8)) {
        return false;
    }
    const std::string* previous = nullptr;
    while (!r.Done()) {
        std::uint64_t type = 0;
        std::uint64_t keyLen = 0;
        std::string key;
        if (!r.Le(type, 1) || !r.Le(keyLen, 2) || keyLen == 0 || keyLen > yxSVC_MAX_KEY ||
            !r.Bytes(static_cast<std::size_t>(keyLen), key) || key.find('\0') != std::string::npos) {
            return false;
        }
        // Each key must sort strictly after the one before, which rejects both a duplicate key and
        // an out-of-order key; the first key has no predecessor to compare with.
        if (previous != nullptr && !(*previous < key)) {
            return false;
        }
        yxSvcValue value;
        if (!ReadValue(r, type, value)) {
            return false;
        }
        // Keys arrive in ascending order, so the end hint makes each insert cheap. previous points
        // into the map node, which stays valid as later entries are added.
        auto it = rec.body.emplace_hint(rec.body.end(), std::move(key), std::move(value));
        previous = &it->first;
    }
    out = std::move(rec);
    return true;
}

} // namespace plat
} // namespace yx
