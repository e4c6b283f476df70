#include "yxXml/yxfXmlNesting.h"

#include <cstring>

namespace yx {
namespace cmn {

namespace {

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The parser takes every byte from 127 up as a letter.
bool IsAlpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 127;
}

bool IsAlphaNum(unsigned char c)
{
    return IsAlpha(c) || (c >= '0' && c <= '9');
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
        while (m_p < m_end &&
               (IsAlphaNum(*m_p) || *m_p == '_' || *m_p == '-' || *m_p == '.' || *m_p == ':')) {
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

    // Text up to and past endTag; false where the parser fails (also when nothing follows).
    bool ReadText(const char* endTag)
    {
        while (m_p < m_end && !At(endTag)) {
            if (*m_p == '&') {
                if (!SkipReference()) {
                    return false;
                }
            } else {
                ++m_p;
            }
        }
        if (m_p >= m_end) {
            return false;
        }
        m_p += std::strlen(endTag);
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
            const char quote[2] = {static_cast<char>(*m_p), '\0'};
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
            if (!ReadText("<")) {
                return false;
            }
            --m_p;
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
        } else if (At("<!")) {
            SkipPast(">");
        } else if (m_p + 1 < m_end && (IsAlpha(m_p[1]) || m_p[1] == '_')) {
            if (depth + 1 > m_limit) {
                return false;
            }
            bool opened = false;
            if (!StartTag(opened)) {
                return false;
            }
            depth += opened ? 1 : 0;
        } else {
            SkipPast(">");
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
