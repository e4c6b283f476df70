/*
 * Tests for yxcFile, a wrapper around one file descriptor and the path it was opened from. Each
 * test opens files under a fresh temporary folder through the option word and checks results both
 * through the wrapper and through the system: access mode and close-on-exec via fcntl, sizes and
 * modes via the path, and locks held by a forked child. A default-constructed or failed object
 * carries handle -1, and every method then returns its failure value.
 */
#include "yxCore/yxcFile.h"

#include "yxTestTempDir.h"
#include "yxTestUmaskGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using yxtest::Exists;
using yxtest::ModeOf;
using yxtest::ReadText;
using yxtest::WriteText;

using yx::cmn::yxcFile;
using yx::cmn::yxFILE_ACCESS_READ;
using yx::cmn::yxFILE_ACCESS_READWRITE;
using yx::cmn::yxFILE_ACCESS_WRITE;
using yx::cmn::yxFILE_CREATE;
using yx::cmn::yxFILE_CREATE_ALT;
using yx::cmn::yxFILE_OPEN_LOAD;
using yx::cmn::yxFILE_OPEN_MEASURE;
using yx::cmn::yxFILE_OPEN_READ_EXISTING;
using yx::cmn::yxFILE_OPEN_REPLACE;
using yx::cmn::yxFILE_OPEN_WRITE_ANEW;
using yx::cmn::yxFILE_TRUNCATE;
using yx::cmn::yxMOVE_BEGIN;
using yx::cmn::yxMOVE_CURRENT;
using yx::cmn::yxMOVE_END;
using yx::cmn::yxString;

namespace {

// Create, alternate-create and truncate flags together, combined with read-write access to try
// creating a file in a folder that does not exist.
constexpr uint32_t kCreateTruncate = yxFILE_CREATE | yxFILE_CREATE_ALT | yxFILE_TRUNCATE;

// The named words are the ones the product has always passed; the table below opens each value.
static_assert(yxFILE_OPEN_LOAD == 0x10 && yxFILE_OPEN_MEASURE == 0x20 && yxFILE_OPEN_READ_EXISTING == 0x40 &&
                  yxFILE_OPEN_REPLACE == 0x701 && yxFILE_OPEN_WRITE_ANEW == 0x681,
              "option words");

// Reads with a single Read call, so a file longer than capacity yields only its first capacity
// bytes. For a five-byte file "hello", got is 5 and the 64-byte buffer shrinks to "hello".
std::string ReadAll(yxcFile& file, uint32_t capacity = 64)
{
    std::string bytes(capacity, '\0');
    const uint32_t got = file.Read(&bytes[0], capacity);
    bytes.resize(got);
    return bytes;
}

} // namespace

using FileTest = yxtest::TempDirTest;

// With no descriptor, each call answers with its failure value: zero counts, sizes and positions,
// false for locking, -1 for Flush. A second Close leaves the object unchanged.
TEST(File, ClosedObjectAnswersWithFailureValues)
{
    yxcFile file;
    char buffer[4] = {};
    EXPECT_EQ(file.GetHandle(), -1);
    EXPECT_EQ(file.GetName(), "");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(file.Write(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Seek(5, yxMOVE_BEGIN), 0);
    EXPECT_EQ(file.SeekToEnd(), 0);
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_FALSE(file.Lock(0, 0));
    EXPECT_FALSE(file.Unlock(0, 0));
    EXPECT_EQ(file.Flush(), -1);
    file.Close();
    EXPECT_EQ(file.GetHandle(), -1);
}

// The table fixes, for each option word, whether a missing file gets created, whether an existing
// one is truncated, and which access mode the descriptor gets. For example, 0x401 opens write-only
// and empties the existing file, but does not create the missing one.
TEST_F(FileTest, OptionWordSelectsAccessCreateAndTruncate)
{
    struct Case {
        uint32_t options;
        bool creates;
        bool truncates;
        int access;
    };
    const Case cases[] = {
        {0x00, false, false, O_RDONLY}, {0x10, false, false, O_RDONLY}, {0x20, false, false, O_RDONLY},
        {0x40, false, false, O_RDONLY}, {0x80, false, false, O_RDONLY}, {0x01, false, false, O_WRONLY},
        {0x02, false, false, O_RDWR},   {0x101, true, false, O_WRONLY}, {0x201, true, false, O_WRONLY},
        {0x301, true, false, O_WRONLY}, {0x401, false, true, O_WRONLY}, {0x681, true, true, O_WRONLY},
        {0x701, true, true, O_WRONLY},  {0x702, true, true, O_RDWR},
    };
    // Each pass rewrites the ten-byte file and deletes the missing one, so a case that created or
    // truncated cannot decide the next case's result.
    for (const Case& t : cases) {
        SCOPED_TRACE(t.options);
        const std::string missing = PathOf("missing");
        const std::string existing = PathOf("existing");
        WriteText(existing, "0123456789");
        std::remove(missing.c_str());

        yxcFile onMissing;
        EXPECT_EQ(onMissing.Open(missing, t.options), t.creates);
        EXPECT_EQ(Exists(missing), t.creates);

        yxcFile file;
        // Asserted rather than expected, so fcntl is never called on -1.
        ASSERT_TRUE(file.Open(existing, t.options));
        const int status = ::fcntl(file.GetHandle(), F_GETFL);
        ASSERT_NE(status, -1);
        EXPECT_EQ(status & O_ACCMODE, t.access);
        EXPECT_EQ(ReadText(existing).size(), t.truncates ? 0u : 10u);
        // Nothing opened here may leak into programs this process starts.
        EXPECT_EQ(::fcntl(file.GetHandle(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    }
}

// Access value 3 is refused whether or not create bits are set, and the refusal comes before
// anything is created.
TEST_F(FileTest, AccessValueThreeIsRefused)
{
    WriteText(PathOf("f"), "x");
    yxcFile file;
    EXPECT_FALSE(file.Open(PathOf("f"), 0x3));
    EXPECT_FALSE(file.Open(PathOf("g"), 0x703));
    EXPECT_FALSE(Exists(PathOf("g")));
    EXPECT_EQ(file.GetHandle(), -1);
}

// A failed open with an empty path keeps the file already open, name included. A failed open of a
// missing path closes it instead (see NameFollowsTheOpenFile).
TEST_F(FileTest, EmptyPathKeepsTheOpenFile)
{
    WriteText(PathOf("f"), "hello");
    yxcFile file;
    ASSERT_TRUE(file.Open(PathOf("f"), yxFILE_OPEN_LOAD));
    EXPECT_FALSE(file.Open("", yxFILE_OPEN_LOAD));
    EXPECT_EQ(file.GetName(), PathOf("f"));
    EXPECT_EQ(ReadAll(file), "hello");
}

// The open fails without making the missing folder, whether or not truncation and read-write
// access are asked for.
TEST_F(FileTest, WriteOnlyNeedsAnExistingFolder)
{
    const std::string inMissingFolder = PathOf("nodir/f");
    yxcFile file;
    EXPECT_FALSE(file.Open(inMissingFolder, yxFILE_OPEN_REPLACE));
    EXPECT_FALSE(Exists(PathOf("nodir")));
    EXPECT_FALSE(file.Open(inMissingFolder, yxFILE_ACCESS_READWRITE | kCreateTruncate));
    EXPECT_FALSE(Exists(PathOf("nodir")));
    // A path that runs through a regular file is not an existing folder either.
    WriteText(PathOf("plain"), "x");
    EXPECT_FALSE(file.Open(PathOf("plain/f"), yxFILE_OPEN_REPLACE));
}

// 0x101 opens without truncating, so "AB" overwrites the first two bytes and gives "AB23456789".
// Replace truncates, leaving only "xyz". The inner scopes close each file before its content is
// read.
TEST_F(FileTest, TruncateOrOverwriteInPlace)
{
    WriteText(PathOf("f"), "0123456789");
    {
        yxcFile file(PathOf("f"), 0x101);
        ASSERT_NE(file.GetHandle(), -1);
        EXPECT_EQ(file.Write("AB", 2), 2u);
    }
    EXPECT_EQ(ReadText(PathOf("f")), "AB23456789");
    {
        yxcFile file(PathOf("f"), yxFILE_OPEN_REPLACE);
        ASSERT_NE(file.GetHandle(), -1);
        EXPECT_EQ(file.Write("xyz", 3), 3u);
    }
    EXPECT_EQ(ReadText(PathOf("f")), "xyz");
}

// The new file's mode is 0644 with the umask's bits cleared: 0644 & ~077 gives 0600, and 0644 &
// ~0222 gives 0444. Each mask gets its own name, so every open creates a file.
TEST_F(FileTest, NewFilesAreCreatedWithModeLessUmask)
{
    const struct {
        mode_t mask;
        mode_t expected;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0644}, {0222, 0444}};
    for (const auto& t : cases) {
        const std::string path = PathOf("new" + std::to_string(t.mask));
        yxtest::UmaskGuard umask(t.mask);
        yxcFile file;
        ASSERT_TRUE(file.Open(path, yxFILE_OPEN_REPLACE));
        EXPECT_EQ(ModeOf(path), t.expected) << std::oct << t.mask;
    }
}

// A zero length or a null buffer returns 0 without moving the position. Of six bytes, a four-byte
// read takes "abcd", the next read gets the remaining 2, and the one after that gets 0.
TEST_F(FileTest, ReadIsOneCallAndStopsAtTheEnd)
{
    WriteText(PathOf("f"), "abcdef");
    yxcFile file(PathOf("f"), yxFILE_OPEN_READ_EXISTING);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    EXPECT_EQ(file.Read(nullptr, 10), 0u);
    EXPECT_EQ(file.GetPosition(), 0) << "an empty read must not touch the file";
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 2u);
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(file.Write("x", 1), 0u) << "a read-only file takes no bytes";
    EXPECT_EQ(file.Write(nullptr, 1), 0u);
}

// GetSize follows what the path names now, not the descriptor. After the rewrite it reports 4, and
// after the unlink 0, yet the open descriptor still reads the rewritten "0123".
TEST_F(FileTest, SizeComesFromThePath)
{
    WriteText(PathOf("f"), "0123456789");
    yxcFile file(PathOf("f"), yxFILE_OPEN_READ_EXISTING);
    EXPECT_EQ(file.GetSize(), 10u);
    WriteText(PathOf("f"), "0123");
    EXPECT_EQ(file.GetSize(), 4u);
    ASSERT_EQ(::unlink(PathOf("f").c_str()), 0);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(ReadAll(file), "0123") << "the descriptor still reads";
}

// Trace: seek to 5, read 2 to reach 7, back 3 to 4, end minus 2 gives 8. A seek to -1 fails with
// -1 and stays at 8. Writing one byte at 20 makes the size 21.
TEST_F(FileTest, SeekAndPosition)
{
    WriteText(PathOf("f"), "0123456789");
    yxcFile file(PathOf("f"), 0x2);
    EXPECT_EQ(file.Seek(5, yxMOVE_BEGIN), 5);
    EXPECT_EQ(file.GetPosition(), 5);
    EXPECT_EQ(ReadAll(file, 2), "56");
    EXPECT_EQ(file.Seek(-3, yxMOVE_CURRENT), 4);
    EXPECT_EQ(file.Seek(-2, yxMOVE_END), 8);
    EXPECT_EQ(file.Seek(-1, yxMOVE_BEGIN), -1);
    EXPECT_EQ(file.GetPosition(), 8) << "a failed seek keeps the position";
    EXPECT_EQ(file.SeekToEnd(), 10);
    EXPECT_EQ(file.SeekToBegin(), 0);
    EXPECT_EQ(file.Seek(20, yxMOVE_BEGIN), 20) << "seeking past the end is allowed";
    EXPECT_EQ(file.Write("!", 1), 1u);
    EXPECT_EQ(file.GetSize(), 21u);
}

// A forked child locks bytes 0 to 3 and reports 'L' on the ready pipe, then waits on the release
// pipe. Meanwhile the parent probes ranges that overlap and ranges that do not. After the release,
// the child unlocks, reports 'U' and exits, and the whole file becomes lockable.
TEST_F(FileTest, LockIsRefusedWhileAnotherProcessHoldsIt)
{
    WriteText(PathOf("f"), "0123456789");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        yxcFile file(PathOf("f"), 0x2);
        const char locked = file.Lock(0, 4) ? 'L' : 'F';
        char go = 0;
        // _exit ends the child without running the test framework's exit handlers in the copied
        // process.
        if (::write(ready[1], &locked, 1) != 1 || ::read(release[0], &go, 1) != 1) {
            ::_exit(2);
        }
        const char unlocked = file.Unlock(0, 4) ? 'U' : 'F';
        ::_exit(::write(ready[1], &unlocked, 1) == 1 ? 0 : 2);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'L');

    yxcFile file(PathOf("f"), 0x2);
    // Length 0 covers the whole file, so it overlaps the child's range. Bytes 4 to 7 start where
    // the child's range ends.
    EXPECT_FALSE(file.Lock(0, 0)) << "the whole file overlaps the held range";
    EXPECT_FALSE(file.Lock(3, 1));
    EXPECT_TRUE(file.Lock(4, 4)) << "a range beside the held one is free";
    EXPECT_TRUE(file.Unlock(4, 4));

    ASSERT_EQ(::write(release[1], "g", 1), 1);
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'U');
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(file.Lock(0, 0));
    EXPECT_TRUE(file.Unlock(0, 0));
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
}

// A read-only descriptor cannot lock. An offset or length beyond INT64_MAX is refused, but a
// one-byte range ending at INT64_MAX is accepted.
TEST_F(FileTest, LockNeedsWriteAccessAndARepresentableRange)
{
    WriteText(PathOf("f"), "x");
    yxcFile reader(PathOf("f"), yxFILE_OPEN_READ_EXISTING);
    EXPECT_FALSE(reader.Lock(0, 0));
    yxcFile writer(PathOf("f"), 0x2);
    EXPECT_FALSE(writer.Lock(UINT64_MAX, 1));
    EXPECT_FALSE(writer.Lock(0, uint64_t(INT64_MAX) + 1));
    EXPECT_TRUE(writer.Lock(uint64_t(INT64_MAX) - 1, 1));
}

// Flush gives 0 while open and -1 once closed.
TEST_F(FileTest, FlushOpenAndClosed)
{
    yxcFile file(PathOf("f"), yxFILE_OPEN_REPLACE);
    ASSERT_EQ(file.Write("abc", 3), 3u);
    EXPECT_EQ(file.Flush(), 0);
    file.Close();
    EXPECT_EQ(file.Flush(), -1);
}

// A failed constructor still records the path. A failed Open after a successful one clears both
// handle and name.
TEST_F(FileTest, NameFollowsTheOpenFile)
{
    const std::string missing = PathOf("missing");
    yxcFile failed(missing, yxFILE_OPEN_READ_EXISTING);
    EXPECT_EQ(failed.GetHandle(), -1);
    EXPECT_EQ(failed.GetName(), missing) << "a failed constructor keeps the path";
    EXPECT_EQ(failed.GetSize(), 0u);
    failed.Close();
    EXPECT_EQ(failed.GetName(), missing) << "closing a closed file changes nothing";

    WriteText(PathOf("f"), "x");
    yxcFile file;
    ASSERT_TRUE(file.Open(PathOf("f"), yxFILE_OPEN_READ_EXISTING));
    EXPECT_EQ(file.GetName(), PathOf("f"));
    EXPECT_FALSE(file.Open(missing, yxFILE_OPEN_READ_EXISTING));
    EXPECT_EQ(file.GetHandle(), -1) << "a failed open leaves the object closed";
    EXPECT_EQ(file.GetName(), "");
}

// Once the object leaves scope, fcntl on its old descriptor number fails, so the destructor closed
// it.
TEST_F(FileTest, DestructorClosesTheDescriptor)
{
    WriteText(PathOf("f"), "x");
    int handle = -1;
    {
        yxcFile file(PathOf("f"), yxFILE_OPEN_READ_EXISTING);
        handle = file.GetHandle();
        ASSERT_NE(handle, -1);
    }
    EXPECT_EQ(::fcntl(handle, F_GETFD), -1);
}

// Spaces, newlines and non-UTF-8 bytes in a name work. Symlink loops, dangling links, paths longer
// than PATH_MAX and embedded NULs make the open fail and leave the object closed.
TEST_F(FileTest, AwkwardPaths)
{
    const std::string odd = PathOf("sp ace\nline\xff\xfe");
    yxcFile file;
    ASSERT_TRUE(file.Open(odd, yxFILE_OPEN_REPLACE));
    EXPECT_EQ(file.Write("ok", 2), 2u);
    file.Close();
    EXPECT_EQ(ReadText(odd), "ok");

    ASSERT_EQ(::symlink(PathOf("loop2").c_str(), PathOf("loop1").c_str()), 0);
    ASSERT_EQ(::symlink(PathOf("loop1").c_str(), PathOf("loop2").c_str()), 0);
    ASSERT_EQ(::symlink(PathOf("nowhere").c_str(), PathOf("dangling").c_str()), 0);
    std::string tooLong = Root();
    // Appends nine-character folder names until the path exceeds PATH_MAX, then adds a file name.
    while (tooLong.size() <= PATH_MAX) {
        tooLong += "abcdefgh/";
    }
    tooLong += "f";
    const std::string failing[] = {
        PathOf("loop1"),
        PathOf("dangling"),
        tooLong,
        // With the NUL the system would see, and create, a different file.
        PathOf("") + std::string("cut\0tail", 8),
    };
    for (const std::string& path : failing) {
        EXPECT_FALSE(file.Open(path, yxFILE_OPEN_READ_EXISTING)) << path.size();
        EXPECT_EQ(file.GetHandle(), -1);
    }
    // Even with a create option, the embedded NUL must not create the file named by the part
    // before it.
    EXPECT_FALSE(file.Open(PathOf("") + std::string("cut\0tail", 8), 0x702));
    EXPECT_FALSE(Exists(PathOf("cut")));
}
