// Descriptor I/O against real pipes and files: transfers split by the kernel, interrupted by
// signals, ended early; and the owner closing each descriptor exactly once.
#include "plat/yxFdIo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using yx::plat::yxcFd;

namespace {

// F_GETFD fails with -1 on a descriptor number that is not open, so this sees a close without
// asking the owner object.
bool IsOpenFd(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

struct Pipe {
    Pipe()
    {
        int fds[2];
        // Both ends are close-on-exec; if pipe2 fails, neither Reset runs, and the ClosesOnce
        // test's IsOpen assertion catches that.
        if (pipe2(fds, O_CLOEXEC) == 0) {
            in.Reset(fds[0]);
            out.Reset(fds[1]);
        }
    }
    yxcFd in;
    yxcFd out;
};

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // The product is a size_t and the cast keeps bits 24 to 31, so neighbouring bytes differ
        // and a dropped or shifted chunk shows as a mismatch: i = 1 gives 2654435761 >> 24 = 158,
        // i = 2 gives 316, kept as 60.
        bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    }
    return bytes;
}

// A file in the temporary folder holding bytes, open for reading; unlinked at once.
yxcFd TempFile(const std::vector<uint8_t>& bytes)
{
    char path[] = "/tmp/fdio_test_XXXXXX";
    yxcFd fd(mkostemp(path, O_CLOEXEC));
    // Unlinked at once, the file lives only as long as the descriptor, so nothing is left in /tmp.
    unlink(path);
    // A short write or failed seek empties the owner, so callers assert IsOpen; seeking back to 0
    // lets reads start at the first byte, and FdPread expects an offset of 0.
    if (!fd.IsOpen() || write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd.Get(), 0, SEEK_SET) != 0) {
        fd.Reset();
    }
    return fd;
}

// It does nothing, but installing it without SA_RESTART makes a blocked read return EINTR; left at
// its default, SIGUSR1 would end the process.
void NoRestart(int) {}

} // namespace

TEST(FdOwner, ClosesOnceAndOnlyWhatItStillOwns)
{
    Pipe p;
    ASSERT_TRUE(p.in.IsOpen() && p.out.IsOpen());
    const int in = p.in.Get();
    const int out = p.out.Get();
    {
        yxcFd moved(std::move(p.in));
        EXPECT_FALSE(p.in.IsOpen());
        EXPECT_EQ(moved.Get(), in);
        yxcFd assigned;
        assigned = std::move(moved);
        EXPECT_FALSE(moved.IsOpen());
        EXPECT_TRUE(IsOpenFd(in));
    }
    // Leaving the scope destroys both owners; only assigned still holds in, so it is closed once.
    EXPECT_FALSE(IsOpenFd(in)) << "the last owner closes it";

    const int released = p.out.Release();
    EXPECT_EQ(released, out);
    EXPECT_FALSE(p.out.IsOpen());
    EXPECT_TRUE(IsOpenFd(out)) << "a released descriptor stays open";

    yxcFd owner(released);
    Pipe other;
    const int otherIn = other.in.Release();
    owner.Reset(otherIn);
    EXPECT_FALSE(IsOpenFd(out)) << "reset closes what it held";
    EXPECT_TRUE(IsOpenFd(otherIn));
    // Resetting to the descriptor already held must not close it, or the owner would keep a dead
    // number.
    owner.Reset(otherIn); // the same descriptor again: still held, not closed
    EXPECT_TRUE(IsOpenFd(otherIn));
    EXPECT_TRUE(owner.Close());
    EXPECT_FALSE(IsOpenFd(otherIn));
    // An empty owner closes nothing and reports success.
    EXPECT_TRUE(owner.Close()) << "nothing left to close";

    // A descriptor closed behind the owner's back: Close reports it.
    Pipe stolen;
    // The owner still holds the number, so its own close fails with EBADF and Close returns false.
    ASSERT_EQ(close(stolen.in.Get()), 0);
    EXPECT_FALSE(stolen.in.Close());
}

TEST(FdRead, ExactlyAcrossSplitWritesAndNotPastTheEnd)
{
    // A pipe fills before 200000 bytes, so the writer must run on its own thread while this one
    // drains it.
    const std::vector<uint8_t> data = Pattern(200000); // more than a pipe holds
    Pipe p;
    std::thread writer([&] {
        // Odd-sized pieces, so reads come back short.
        for (size_t at = 0; at < data.size();) {
            const size_t n = std::min<size_t>(777, data.size() - at);
            ASSERT_TRUE(yx::plat::yxfWriteAll(p.out.Get(), data.data() + at, n));
            at += n;
        }
        // Closing the write end gives the reader end of file, which is what makes the one-byte
        // read below fail.
        p.out.Reset();
    });
    std::vector<uint8_t> got(data.size());
    const bool ok = yx::plat::yxfReadExactly(p.in.Get(), got.data(), got.size());
    uint8_t extra = 0;
    const bool more = yx::plat::yxfReadExactly(p.in.Get(), &extra, 1);
    writer.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, data);
    EXPECT_FALSE(more) << "the writer closed: there is no byte more";

    const yxcFd file = TempFile(Pattern(10));
    ASSERT_TRUE(file.IsOpen());
    uint8_t buffer[16] = {};
    // Seeded with 99, so the check proves the count was written.
    size_t count = 99;
    EXPECT_TRUE(yx::plat::yxfReadAtMost(file.Get(), buffer, sizeof buffer, count));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), Pattern(10));
    EXPECT_FALSE(yx::plat::yxfReadExactly(-1, buffer, 1));
    EXPECT_FALSE(yx::plat::yxfReadAtMost(-1, buffer, 1, count));
}

// A signal without SA_RESTART makes a blocked read return EINTR; the read carries on.
TEST(FdRead, CarriesOnWhenASignalInterruptsIt)
{
    struct sigaction action {};
    // sa_flags stays zero, so SA_RESTART is not set.
    action.sa_handler = NoRestart;
    sigemptyset(&action.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);

    Pipe p;
    std::atomic<bool> done{false};
    bool ok = false;
    uint8_t got[4] = {};
    std::thread reader([&] {
        ok = yx::plat::yxfReadExactly(p.in.Get(), got, sizeof got);
        done = true;
    });
    const pthread_t thread = reader.native_handle();
    // Up to 20 signals 5 ms apart while nothing has been written, then more after two of the four
    // bytes, so interrupts hit both a read with nothing yet and a read half done.
    for (int i = 0; i < 20 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_kill(thread, SIGUSR1);
    }
    const uint8_t first[2] = {1, 2};
    ASSERT_TRUE(yx::plat::yxfWriteAll(p.out.Get(), first, sizeof first));
    for (int i = 0; i < 20 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_kill(thread, SIGUSR1);
    }
    const uint8_t second[2] = {3, 4};
    ASSERT_TRUE(yx::plat::yxfWriteAll(p.out.Get(), second, sizeof second));
    reader.join();
    // Restored only after the join, so no signal can reach the reader with the old disposition.
    sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(FdPread, AtTheOffsetLeavingTheFileOffsetAlone)
{
    const std::vector<uint8_t> data = Pattern(4096);
    const yxcFd file = TempFile(data);
    ASSERT_TRUE(file.IsOpen());
    // The end is offset plus length against a 4096-byte file: 4095 + 2 passes it, 4096 + 0 does
    // not. UINT64_MAX - 1 + 2 wraps to 0 in 64 bits, and 2^63 does not fit a signed file offset;
    // both must fail.
    const struct {
        uint64_t offset;
        size_t length;
        bool ok;
    } cases[] = {
        {0, 4096, true},        {1000, 96, true},           {4095, 1, true},
        {4095, 2, false},       {4096, 1, false},           {4096, 0, true},
        {UINT64_MAX, 1, false}, {UINT64_MAX - 1, 2, false}, {uint64_t{1} << 63, 1, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> got(c.length);
        EXPECT_EQ(yx::plat::yxfPreadExactly(file.Get(), got.data(), got.size(), c.offset), c.ok)
            << c.offset << "+" << c.length;
        if (c.ok) {
            EXPECT_TRUE(
                std::equal(got.begin(), got.end(), data.begin() + static_cast<std::ptrdiff_t>(c.offset)));
        }
        // pread never moves the file offset, so after each case it is still 0.
        EXPECT_EQ(lseek(file.Get(), 0, SEEK_CUR), 0);
    }
}

TEST(FdWrite, AllOfItOrFalse)
{
    const std::vector<uint8_t> data = Pattern(300000);
    Pipe p;
    std::vector<uint8_t> got(data.size());
    bool read = false;
    std::thread reader([&] { read = yx::plat::yxfReadExactly(p.in.Get(), got.data(), got.size()); });
    EXPECT_TRUE(yx::plat::yxfWriteAll(p.out.Get(), data.data(), data.size()));
    reader.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(got, data);

    // Nobody left to read: the write fails (EPIPE) rather than pretending.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved {};
    // With SIGPIPE ignored, a write to a pipe nobody reads returns EPIPE instead of ending the
    // process.
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
    p.in.Reset();
    EXPECT_FALSE(yx::plat::yxfWriteAll(p.out.Get(), data.data(), 10));
    sigaction(SIGPIPE, &saved, nullptr);
    // Zero bytes succeed even on the broken pipe, so no write is attempted.
    EXPECT_TRUE(yx::plat::yxfWriteAll(p.out.Get(), data.data(), 0)) << "nothing to write is written";
}

TEST(FdHeldPath, ReachesTheOpenFileAfterItsNameIsTakenOrGone)
{
    char name[] = "/tmp/yxheld-XXXXXX";
    const int made = mkstemp(name);
    ASSERT_GE(made, 0);
    ASSERT_TRUE(yx::plat::yxfWriteAll(made, "first", 5));
    close(made);
    yx::plat::yxcFd held(open(name, O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held.IsOpen());

    const auto readThrough = [&] {
        // Opens the held file through the path yxfHeldFilePath returns, not through the name.
        yx::plat::yxcFd again(open(yx::plat::yxfHeldFilePath(held.Get()).c_str(), O_RDONLY | O_CLOEXEC));
        char text[16] = {};
        size_t got = 0;
        return again.IsOpen() && yx::plat::yxfReadAtMost(again.Get(), text, sizeof text, got)
                   ? std::string(text, got)
                   : std::string("(unreadable)");
    };
    // Another file renamed over the name: the path still reaches the first one.
    const std::string other = std::string(name) + ".other";
    yx::plat::yxcFd second(open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_TRUE(second.IsOpen());
    ASSERT_TRUE(yx::plat::yxfWriteAll(second.Get(), "second", 6));
    // rename replaces the name with the file holding "second"; the path still reaches "first", as
    // it does after the unlink below.
    ASSERT_EQ(rename(other.c_str(), name), 0);
    EXPECT_EQ(readThrough(), "first");
    ASSERT_EQ(unlink(name), 0);
    EXPECT_EQ(readThrough(), "first");
}
