// The mount table reader: lines as the kernel prints them, across read chunks and past the line
// bound, and the fields the place check uses.
#include "yxMountTable.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace yx::plat;

namespace {

// A table in a memory file (which rewinds like /proc's).
int Table(const std::string& text)
{
    const int fd = memfd_create("mountinfo", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
    return fd;
}

struct Read {
    std::string line;
    bool cut;
};

std::vector<Read> ReadAll(yxcMountTableReader& reader)
{
    std::vector<Read> lines;
    std::string_view line;
    bool cut = false;
    while (reader.Next(line, cut)) {
        lines.push_back({std::string(line), cut});
    }
    EXPECT_FALSE(reader.Failed());
    return lines;
}

} // namespace

TEST(MountTable, LinesAreWholeAcrossChunksAndCutPastTheBound)
{
    // Lines of every length around the 16 KiB read chunk, one far past the line bound, and a last
    // line without its newline.
    std::vector<std::string> lines;
    for (std::size_t n : {1u, 16383u, 16384u, 16385u, 40000u}) {
        lines.push_back(std::string(n, 'a'));
    }
    lines.push_back(std::string(yxMOUNT_LINE_MAX + 70000, 'b'));
    lines.push_back("after");
    lines.push_back(std::string(yxMOUNT_LINE_MAX, 'c'));
    lines.push_back("last");
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    text.pop_back();
    const int fd = Table(text);
    yxcMountTableReader reader(fd);
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<Read> got = ReadAll(reader);
        ASSERT_EQ(got.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool tooLong = lines[i].size() > yxMOUNT_LINE_MAX;
            EXPECT_EQ(got[i].cut, tooLong) << i;
            EXPECT_EQ(got[i].line, tooLong ? lines[i].substr(0, yxMOUNT_LINE_MAX) : lines[i]) << i;
        }
        ASSERT_TRUE(reader.Rewind());
    }
    close(fd);
}

TEST(MountTable, LinesAreWholeAcrossShortReads)
{
    // Each read of a packet socket hands out one packet: reads that stop anywhere in a line,
    // as a kernel may hand a table out.
    const std::string text =
        "21 27 0:20 / /proc rw - proc proc rw\n22 27 0:21 / /sys rw - sysfs sysfs rw\nlast";
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    for (std::size_t at = 0; at < text.size(); at += 7) {
        const std::string piece = text.substr(at, 7);
        ASSERT_EQ(write(ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    close(ends[1]);
    yxcMountTableReader reader(ends[0]);
    const std::vector<Read> got = ReadAll(reader);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].line, "21 27 0:20 / /proc rw - proc proc rw");
    EXPECT_EQ(got[1].line, "22 27 0:21 / /sys rw - sysfs sysfs rw");
    EXPECT_EQ(got[2].line, "last");
    close(ends[0]);
}

TEST(MountTable, FieldsOfALine)
{
    yxsMountLine m;
    ASSERT_TRUE(
        yxfParseMountLine("36 35 98:0 /mnt1 /mnt/a\\040b\\134c rw,noatime master:1 shared:2 - overlay "
                          "overlay rw,lowerdir=/l\\072x:/m,upperdir=/u",
                          m));
    EXPECT_EQ(m.id, 36u);
    EXPECT_EQ(m.point, "/mnt/a b\\c");
    EXPECT_EQ(m.type, "overlay");
    EXPECT_EQ(m.superOptions, "rw,lowerdir=/l\\072x:/m,upperdir=/u");

    ASSERT_TRUE(yxfParseMountLine("40 1 0:5 / /run/user rw - fuse.flood flood rw,user_id=1", m));
    EXPECT_EQ(m.type, "fuse.flood");

    uint64_t id = 0;
    std::string point;
    EXPECT_TRUE(yxfMountLineId("7", id));
    EXPECT_EQ(id, 7u);
    for (const char* bad : {"", "x 1 0:1 / / rw - ext4 /dev/a rw", "-1 1 0:1 / / rw - ext4 /dev/a rw"}) {
        EXPECT_FALSE(yxfMountLineId(bad, id)) << bad;
    }
    // Cut inside the point: the point is not whole.
    EXPECT_FALSE(yxfMountLineHead("36 35 98:0 / /mnt/abc", id, point));
    EXPECT_TRUE(yxfMountLineHead("36 35 98:0 / /mnt/abc rw", id, point));
    // No separator, no type.
    EXPECT_FALSE(yxfParseMountLine("36 35 98:0 / /mnt rw shared:1", m));
}

TEST(MountTable, WhichPointCoversAPath)
{
    struct Case {
        const char* point;
        const char* path;
        bool covers;
    } const cases[] = {
        {"/", "/usr/bin/x", true}, {"/usr", "/usr", true},      {"/usr", "/usr/bin", true},
        {"/usr", "/usrx", false},  {"/usr", "relative", false}, {"/", "relative", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yxfMountCovers(c.point, c.path), c.covers) << c.point << " " << c.path;
    }
}
