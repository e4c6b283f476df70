// A mount table as /proc/<pid>/mountinfo prints it, read as a stream: one line at a time, each
// held up to yxMOUNT_LINE_MAX bytes, so what a table costs to go through does not grow with its
// size (any user can grow every table with FUSE mounts of their own). The caller keeps only the
// lines it needs.
//
// Line: id parent major:minor root point options [optional...] - type source super-options
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yx {
namespace plat {

// Longer than any line a mount of a file's own (a point, a source and a few options of at most
// a page each, every byte escaped at most four-fold) can print.
inline constexpr std::size_t yxMOUNT_LINE_MAX = 256u << 10;

// The fields of one line that the placing of a file needs.
struct yxsMountLine {
    uint64_t id = 0;
    std::string point; // unescaped
    std::string type;
    std::string superOptions; // as printed
};

// Goes through the table open on fd (not owned) one line at a time.
class yxcMountTableReader {
public:
    explicit yxcMountTableReader(int fd) : m_Fd(fd) {}

    // The next line without its newline, valid until the next call. A line longer than
    // yxMOUNT_LINE_MAX comes back cut to that length, with cut set. False at the end of the
    // table or on a read error (Failed says which).
    bool Next(std::string_view& line, bool& cut);
    bool Failed() const { return m_Failed; }
    // Back to the first line; the kernel prints the table afresh from the same view.
    bool Rewind();

private:
    int m_Fd;
    char m_Chunk[16384];
    std::size_t m_At = 0;
    std::size_t m_Have = 0;
    bool m_End = false;
    bool m_Failed = false;
    std::string m_Line;
};

// The first field (the mount's id) of a line.
bool yxfMountLineId(std::string_view line, uint64_t& id);
// The id and point (unescaped) of a line, from its first five fields.
bool yxfMountLineHead(std::string_view line, uint64_t& id, std::string& point);
// The whole line; false when a field is missing.
bool yxfParseMountLine(std::string_view line, yxsMountLine& out);
// The kernel writes space, tab, newline and backslash (and overlay its separators) as \ooo.
std::string yxfUnescapeMountText(std::string_view text);
// Whether a mount on point covers path (both absolute, unescaped).
bool yxfMountCovers(const std::string& point, const std::string& path);

} // namespace plat
} // namespace yx
