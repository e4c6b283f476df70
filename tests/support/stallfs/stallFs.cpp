// A FUSE file system, run as another user, that serves one file to its own user and stalls
// every open and read of anyone else for good: what a local attacker can mount with the setuid
// fusermount3 and use to hold whoever reads its files.
//
//   yxtest_stallfs <mount point> <file to serve> <uid> [allow_other]
//
// Started as root, it mounts itself as fusermount3 would for <uid> (the device opened here, the
// mount owned by <uid>, nosuid and nodev), then drops to <uid> (and gid <uid>) before it
// serves anything. The mount holds one file, "client": the bytes of <file to serve>, mode 0755.
// It prints "ready" once mounted. Requests are served one at a time, so once one stalls every
// later one waits behind it. Killing it ends the connection and every stalled request; the
// mount point is then left for the caller to detach.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<char> g_bytes;
uid_t g_owner = 0;

// The real uid of the process behind a request, from its status file.
bool RequesterIsOwner()
{
    const pid_t pid = fuse_get_context()->pid;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 4, "Uid:") == 0) {
            return std::strtoul(line.c_str() + 4, nullptr, 10) == g_owner;
        }
    }
    return false;
}

// Never answers: the whole (single-threaded) file system stops here.
void Stall()
{
    for (;;) {
        pause();
    }
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof(*st));
    st->st_uid = g_owner;
    st->st_gid = g_owner;
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/client") == 0) {
        st->st_mode = S_IFREG | 0755;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(g_bytes.size());
        return 0;
    }
    return -ENOENT;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "client", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info*)
{
    if (std::strcmp(path, "/client") != 0) {
        return -ENOENT;
    }
    if (!RequesterIsOwner()) {
        Stall();
    }
    return 0;
}

int Read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info*)
{
    if (std::strcmp(path, "/client") != 0) {
        return -ENOENT;
    }
    if (!RequesterIsOwner()) {
        Stall();
    }
    if (offset < 0 || static_cast<size_t>(offset) >= g_bytes.size()) {
        return 0;
    }
    const size_t n = std::min(size, g_bytes.size() - static_cast<size_t>(offset));
    std::memcpy(buf, g_bytes.data() + offset, n);
    return static_cast<int>(n);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "allow_other") != 0)) {
        std::fprintf(stderr, "usage: %s <mount point> <file to serve> <uid> [allow_other]\n", argv[0]);
        return 2;
    }
    const std::string mountPoint = argv[1];
    {
        std::ifstream in(argv[2], std::ios::binary);
        g_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            return 1;
        }
    }
    g_owner = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));

    const int dev = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (dev < 0) {
        std::perror("/dev/fuse");
        return 3;
    }
    std::string options = "fd=" + std::to_string(dev) + ",rootmode=40000,user_id=" + std::to_string(g_owner) +
                          ",group_id=" + std::to_string(g_owner);
    if (argc == 5) {
        options += ",allow_other";
    }
    if (mount("stallfs", mountPoint.c_str(), "fuse.stallfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        std::perror("mount");
        return 3;
    }
    if (setgroups(0, nullptr) != 0 || setresgid(g_owner, g_owner, g_owner) != 0 ||
        setresuid(g_owner, g_owner, g_owner) != 0) {
        return 4;
    }

    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.read = Read;
    char* args[] = {argv[0], nullptr};
    fuse_args fargs = FUSE_ARGS_INIT(1, args);
    fuse* fs = fuse_new(&fargs, &ops, sizeof(ops), nullptr);
    // A mount point of /dev/fd/N tells libfuse the device is open and mounted already.
    const std::string device = "/dev/fd/" + std::to_string(dev);
    if (!fs || fuse_mount(fs, device.c_str()) != 0) {
        return 5;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return fuse_loop(fs) == 0 ? 0 : 6;
}
