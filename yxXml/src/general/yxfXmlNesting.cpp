#include "yxXml/yxfXmlNesting.h"

#include <cstdint>
#include <cstring>

namespace yx {
namespace cmn {

namespace {

// What the parser makes of each byte, looked up once per byte: the scan goes through every
// byte of the text, most of them in names and the indentation between tags.
enum : uint8_t {
    kSpace = 1,
    kAlpha = 2,
    kNameByte = 4, // may follow a name's first byte
};

struct ByteClasses {
    uint8_t of[256] = {};
    constexpr ByteClasses()
    {
        for (int c = 0; c < 256; ++c) {
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
            // The parser takes every byte from 127 up as a letter.
            const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 127;
            const bool alphaNum = alpha || (c >= '0' && c <= '9');
            const bool nameByte = alphaNum || c == '_' || c == '-' || c == '.' || c == ':';
            of[c] = static_cast<uint8_t>((space ? kSpace : 0) | (alpha ? kAlpha : 0) |
                                         (nameByte ? kNameByte : 0));
        }
    }
};

constexpr ByteClasses kClasses;

bool IsSpace(unsigned char c)
{
    return (kClasses.of[c] & kSpace) != 0;
}

bool IsAlpha(unsigned char c)
{
    return (kClasses.of[c] & kAlpha) != 0;
}

bool IsNameByte(unsigned char c)
{
    return (kClasses.of[c] & kNameByte) != 0;
}

bool IsHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Bytes a multi-byte lead claims after itself, at most.
size_t TrailOf(unsigned char c)
{
    return c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Whether any of the eight bytes at q is 0x80 or above.
bool HasHighByte(const unsigned char* q)
{
    uint64_t word;
    std::memcpy(&word, q, sizeof word);
    return (word & 0x8080808080808080u) != 0;
}

// The parser's UTF-8 reading skips these three sequences as white space wherever it skips
// white space; its legacy reading takes them as letters.
bool IsMarkLike(const unsigned char* q, const unsigned char* end)
{
    return end - q >= 3 && q[0] == 0xEF &&
           ((q[1] == 0xBB && q[2] == 0xBF) || (q[1] == 0xBF && (q[2] == 0xBE || q[2] == 0xBF)));
}

class Scanner {
public:
    Scanner(const unsigned char* text, size_t length, size_t limit)
        : m_p(text), m_end(text + length), m_limit(limit)
    {
    }

    bool Run();

private:
    bool At(const char* tag, bool noCase = false) const
    {
        const unsigned char* q = m_p;
        for (; *tag != '\0'; ++tag, ++q) {
            if (q >= m_end) {
                return false;
            }
            const unsigned char t = static_cast<unsigned char>(*tag);
            if (noCase ? Lower(*q) != Lower(t) : *q != t) {
                return false;
            }
        }
        return true;
    }

    void SkipSpace()
    {
        while (m_p < m_end && IsSpace(*m_p)) {
            ++m_p;
        }
    }

    bool ReadName()
    {
        if (m_p >= m_end || !(IsAlpha(*m_p) || *m_p == '_')) {
            return false;
        }
        while (m_p < m_end && IsNameByte(*m_p)) {
            ++m_p;
        }
        return true;
    }

    // A character reference as the parser reads it: "&#x...;" and "&#...;" run to the first
    // ';' and are only checked back to the last 'x' or '#', so they can cover anything.
    bool SkipReference()
    {
        const unsigned char* p = m_p;
        if (m_end - p < 3 || p[1] != '#') {
            ++m_p;
            return true;
        }
        const bool hex = p[2] == 'x';
        const unsigned char* from = p + (hex ? 3 : 2);
        if (from >= m_end) {
            return false;
        }
        const void* found = std::memchr(from, ';', static_cast<size_t>(m_end - from));
        if (found == nullptr) {
            return false;
        }
        const unsigned char* semicolon = static_cast<const unsigned char*>(found);
        for (const unsigned char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
            if (hex ? !IsHexDigit(*q) : !(*q >= '0' && *q <= '9')) {
                return false;
            }
        }
        m_p = semicolon + 1;
        return true;
    }

    // Text up to and past the byte end; false where the parser fails (also when nothing
    // follows). Most text holds no reference, so the two bytes that matter are found with
    // memchr rather than looked at one by one.
    bool ReadText(unsigned char end)
    {
        while (m_p < m_end) {
            const size_t left = static_cast<size_t>(m_end - m_p);
            const auto* stop = static_cast<const unsigned char*>(std::memchr(m_p, end, left));
            const size_t upTo = stop != nullptr ? static_cast<size_t>(stop - m_p) : left;
            const auto* amp = static_cast<const unsigned char*>(std::memchr(m_p, '&', upTo));
            if (amp == nullptr) {
                m_p += upTo;
                break;
            }
            m_p = amp;
            if (!SkipReference()) {
                return false;
            }
        }
        if (m_p >= m_end) {
            return false;
        }
        ++m_p;
        return m_p < m_end;
    }

    bool SkipPast(const char* endTag)
    {
        while (m_p < m_end && !At(endTag)) {
            ++m_p;
        }
        if (m_p < m_end) {
            m_p += std::strlen(endTag);
        }
        return true;
    }

    bool Attribute()
    {
        SkipSpace();
        if (!ReadName()) {
            return false;
        }
        SkipSpace();
        if (m_p >= m_end || *m_p != '=') {
            return false;
        }
        ++m_p;
        SkipSpace();
        if (m_p >= m_end) {
            return false;
        }
        if (*m_p == '"' || *m_p == '\'') {
            const unsigned char quote = *m_p;
            ++m_p;
            return ReadText(quote);
        }
        while (m_p < m_end && !IsSpace(*m_p) && *m_p != '/' && *m_p != '>') {
            if (*m_p == '"' || *m_p == '\'') {
                return false;
            }
            ++m_p;
        }
        return true;
    }

    bool Declaration()
    {
        m_p += 5;
        while (m_p < m_end) {
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            SkipSpace();
            if (At("version", true) || At("encoding", true) || At("standalone", true)) {
                if (!Attribute()) {
                    return false;
                }
            } else {
                while (m_p < m_end && *m_p != '>' && !IsSpace(*m_p)) {
                    ++m_p;
                }
            }
        }
        return false;
    }

    // An element's start tag; opened is set when the element has content to read.
    bool StartTag(bool& opened)
    {
        ++m_p;
        if (!ReadName()) {
            return false;
        }
        for (;;) {
            SkipSpace();
            if (m_p >= m_end) {
                return false;
            }
            if (*m_p == '/') {
                ++m_p;
                if (m_p >= m_end || *m_p != '>') {
                    return false;
                }
                ++m_p;
                opened = false;
                return true;
            }
            if (*m_p == '>') {
                ++m_p;
                opened = true;
                return true;
            }
            if (!Attribute()) {
                return false;
            }
        }
    }

    bool EndTag()
    {
        m_p += 2;
        if (!ReadName()) {
            return false;
        }
        SkipSpace();
        if (m_p >= m_end || *m_p != '>') {
            return false;
        }
        ++m_p;
        return true;
    }

    const unsigned char* m_p;
    const unsigned char* const m_end;
    const size_t m_limit;
};

bool Scanner::Run()
{
    // A byte-order mark opens the document in the parser's UTF-8 reading, where it also counts
    // as white space; anywhere else the two readings differ on it.
    if (At(kByteOrderMark)) {
        m_p += 3;
    }
    for (const unsigned char* q = m_p; q < m_end; ++q) {
        // Plain ASCII, eight bytes at a time: neither rule below concerns it.
        while (m_end - q >= 8 && !HasHighByte(q)) {
            q += 8;
        }
        if (q == m_end) {
            break;
        }
        for (size_t i = 1; i <= TrailOf(*q); ++i) {
            if (q + i < m_end && q[i] < 0x80) {
                return false;
            }
        }
        if (IsMarkLike(q, m_end)) {
            return false;
        }
    }

    size_t depth = 0;
    SkipSpace();
    while (m_p < m_end) {
        if (*m_p != '<') {
            if (depth == 0) {
                return true; // the parser stops reading the document here, without an error
            }
            // Text, which the parser reads up to and past the '<', then steps back.
            if (!ReadText('<')) {
                return false;
            }
            --m_p;
        } else if (m_p + 1 < m_end && (IsAlpha(m_p[1]) || m_p[1] == '_')) {
            // The commonest case first; none of the markups below starts with such a byte.
            if (depth + 1 > m_limit) {
                return false;
            }
            bool opened = false;
            if (!StartTag(opened)) {
                return false;
            }
            depth += opened ? 1 : 0;
        } else if (depth > 0 && At("</")) {
            if (!EndTag()) {
                return false;
            }
            --depth;
        } else if (At("<?xml", true)) {
            if (!Declaration()) {
                return false;
            }
        } else if (At("<!--")) {
            m_p += 4;
            SkipPast("-->");
        } else if (At("<![CDATA[")) {
            m_p += 9;
            SkipPast("]]>");
        } else {
            SkipPast(">"); // "<!" markup, and anything else the parser takes as unknown
        }
        SkipSpace();
    }
    // Elements still open at the end are an error of the parser's.
    return depth == 0;
}

} // namespace

bool yxfXmlNestingWithin(const yxString& text, size_t limit)
{
    const size_t zero = text.find('\0');
    const size_t length = zero == yxString::npos ? text.size() : zero;
    return Scanner(reinterpret_cast<const unsigned char*>(text.data()), length, limit).Run();
}

} // namespace cmn
} // namespace yx
