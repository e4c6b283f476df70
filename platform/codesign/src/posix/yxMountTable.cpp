/*
 * Streams a mountinfo table line by line and picks out the fields a caller needs.
 * yxcMountTableReader::Next refills a fixed chunk with one read at a time and builds each line in
 * m_Line, capped at yxMOUNT_LINE_MAX; going over the table again needs Rewind first. The parsers
 * then work on one returned line: yxfMountLineId reads only the first field, yxfMountLineHead the
 * first five, and yxfParseMountLine jumps past the " - " separator for the type and super-options.
 * yxfUnescapeMountText turns \ooo sequences back into bytes, and yxfMountCovers tests an unescaped
 * point against a path.
 */
#include "yxMountTable.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace yx {
namespace plat {

bool yxcMountTableReader::Next(std::string_view& line, bool& cut)
{
    m_Line.clear();
    cut = false;
    for (;;) {
        if (m_At == m_Have) {
            if (m_End || m_Failed) {
                // A last line with no newline still comes back once; the next call finds m_Line
                // empty and reports the end.
                if (m_Line.empty() && !cut) {
                    return false;
                }
                line = m_Line;
                return true;
            }
            // One read at a time, not a full chunk: the line looked for is most often in the
            // first one the kernel hands out, and filling the chunk would cost another read.
            ssize_t got;
            do {
                got = read(m_Fd, m_Chunk, sizeof(m_Chunk));
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                m_Failed = true;
                return false;
            }
            m_At = 0;
            m_Have = static_cast<std::size_t>(got);
            // A read of zero bytes marks the end, and the loop then hands back any pending line.
            m_End = got == 0;
            continue;
        }
        const char* from = m_Chunk + m_At;
        const std::size_t left = m_Have - m_At;
        const void* newline = std::memchr(from, '\n', left);
        const std::size_t take =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - from) : left;
        // Bytes past the cap are dropped but still consumed (m_At moves by all of take), so the
        // next call starts at the next line and not in the tail of this one. E.g. with 10 bytes of
        // room and 30 before the newline, 10 are kept, cut is set and all 30 plus the newline are
        // passed.
        const std::size_t room = yxMOUNT_LINE_MAX - m_Line.size();
        if (take > room) {
            cut = true;
        }
        m_Line.append(from, take > room ? room : take);
        m_At += take;
        if (newline) {
            ++m_At;
            line = m_Line;
            return true;
        }
    }
}

bool yxcMountTableReader::Rewind()
{
    if (lseek(m_Fd, 0, SEEK_SET) != 0) {
        m_Failed = true;
        return false;
    }
    // Buffered bytes belong to the old position, so they are dropped; clearing m_Failed lets a
    // failed reader try again.
    m_At = m_Have = 0;
    m_End = m_Failed = false;
    return true;
}

namespace {

// The field that starts at from, up to the next space; from moves past that space.
bool NextField(std::string_view line, std::size_t& from, std::string_view& field)
{
    // After the last field, from is set to line.size() + 1, so the next call fails. E.g. "a b":
    // "a" leaves from at 2, "b" leaves it at 4, and a third call fails since 4 > 3.
    if (from > line.size()) {
        return false;
    }
    const std::size_t at = line.find(' ', from);
    field = line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    from = at == std::string_view::npos ? line.size() + 1 : at + 1;
    return true;
}

bool Number(std::string_view text, uint64_t& out)
{
    // Twenty digits is the length of the largest uint64_t; digits has room for them and the
    // terminator.
    if (text.empty() || text.size() > 20) {
        return false;
    }
    char digits[24];
    std::memcpy(digits, text.data(), text.size());
    digits[text.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits, &end, 10);
    // strtoull would skip leading spaces and accept a sign (turning "-1" into the largest value),
    // so the first byte must be a digit; *end rejects trailing text and errno catches overflow.
    if (errno != 0 || digits[0] < '0' || digits[0] > '9' || *end != '\0') {
        return false;
    }
    out = value;
    return true;
}

} // namespace

bool yxfMountLineId(std::string_view line, uint64_t& id)
{
    std::size_t from = 0;
    std::string_view field;
    return NextField(line, from, field) && Number(field, id);
}

bool yxfMountLineHead(std::string_view line, uint64_t& id, std::string& point)
{
    std::size_t from = 0;
    std::string_view field;
    if (!NextField(line, from, field) || !Number(field, id)) {
        return false;
    }
    // Fields 1 to 4 are parent, major:minor, root and point, so field ends up holding the mount
    // point.
    for (int i = 1; i <= 4; ++i) {
        if (!NextField(line, from, field)) {
            return false;
        }
    }
    point = yxfUnescapeMountText(field);
    // When the point was the last field, from lies past the end and false is returned, as for a
    // line that Next cut inside the point.
    return from <= line.size(); // a space followed: the point is whole
}

bool yxfParseMountLine(std::string_view line, yxsMountLine& out)
{
    if (!yxfMountLineHead(line, out.id, out.point)) {
        return false;
    }
    // The optional fields end at a lone "-"; the options field comes first.
    const std::size_t dash = line.find(" - ");
    // Without " - ", from starts past the end, so the NextField below fails and the line is
    // rejected.
    std::size_t from = dash == std::string_view::npos ? line.size() + 1 : dash + 3;
    std::string_view type;
    std::string_view source;
    std::string_view super;
    if (!NextField(line, from, type) || type.empty() || !NextField(line, from, source)) {
        return false;
    }
    // A missing super-options field counts as empty; source is required but not stored.
    if (!NextField(line, from, super)) {
        super = std::string_view();
    }
    out.type.assign(type);
    out.superOptions.assign(super);
    return true;
}

std::string yxfUnescapeMountText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a backslash and three octal digits, the first 0 to 3 so the value fits a byte, are
        // decoded: "\040" gives 0*64 + 4*8 + 0 = 32, a space. Any other backslash is copied as it
        // stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out.push_back(static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                            (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool yxfMountCovers(const std::string& point, const std::string& path)
{
    // The root mount covers every absolute path.
    if (point == "/") {
        return !path.empty() && path[0] == '/';
    }
    // The byte after the prefix must end the path or be a slash, so "/mnt" covers "/mnt" and
    // "/mnt/a" but not "/mntx".
    return path.compare(0, point.size(), point) == 0 &&
           (path.size() == point.size() || path[point.size()] == '/');
}

} // namespace plat
} // namespace yx
