#include "yxExecutablePlace.h"

#include "plat/yxFdIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace yx {
namespace plat {

namespace {

// A mount table this large is not a workstation's; refusing beats reading without end.
constexpr size_t kMountTableMax = 4u << 20;
constexpr size_t kFdInfoMax = 4096;
constexpr int kOverlayDepthMax = 4;

// Reads a /proc text file whole, up to cap bytes; false when it is larger or unreadable.
bool ReadProcText(const char* path, size_t cap, std::string& out)
{
    const yxcFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) {
        return false;
    }
    out.clear();
    char chunk[16384];
    for (;;) {
        size_t got = 0;
        if (!yxfReadAtMost(fd.Get(), chunk, sizeof(chunk), got) || out.size() + got > cap) {
            return false;
        }
        out.append(chunk, got);
        if (got < sizeof(chunk)) {
            return true;
        }
    }
}

// The value of a "key:\t<number>" line of an fdinfo text.
bool FdInfoNumber(const std::string& text, const char* key, uint64_t& out)
{
    const std::string line = std::string("\n") + key + ":";
    const std::string whole = "\n" + text;
    const size_t at = whole.find(line);
    if (at == std::string::npos) {
        return false;
    }
    const char* start = whole.c_str() + at + line.size();
    while (*start == ' ' || *start == '\t') {
        ++start;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(start, &end, 10);
    if (errno != 0 || end == start || (*end != '\n' && *end != '\0')) {
        return false;
    }
    out = value;
    return true;
}

// The kernel writes space, tab, newline and backslash (and overlay its separators) as \ooo.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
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

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            return parts;
        }
        from = at + 1;
    }
}

struct Mount {
    uint64_t id = 0;
    std::string point; // unescaped
    std::string type;
    std::string superOptions; // as printed
};

// One mountinfo line: id parent major:minor root point options [optional...] - type source super
bool ParseMount(const std::string& line, Mount& out)
{
    const std::vector<std::string> fields = Split(line, ' ');
    size_t dash = 0;
    for (size_t i = 6; i < fields.size(); ++i) {
        if (fields[i] == "-") {
            dash = i;
            break;
        }
    }
    if (dash == 0 || dash + 2 >= fields.size()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    out.id = std::strtoull(fields[0].c_str(), &end, 10);
    if (errno != 0 || end == fields[0].c_str() || *end != '\0') {
        return false;
    }
    out.point = Unescape(fields[4]);
    out.type = fields[dash + 1];
    out.superOptions = dash + 3 < fields.size() ? fields[dash + 3] : std::string();
    return true;
}

bool IsFuse(const std::string& type)
{
    return type == "fuse" || type == "fuseblk" || type.compare(0, 5, "fuse.") == 0;
}

// The mount whose point is the longest prefix of path; the last of equals, since a later mount
// on the same point hides the earlier one.
const Mount* Covering(const std::vector<Mount>& table, const std::string& path)
{
    const Mount* best = nullptr;
    for (const Mount& m : table) {
        const bool covers = m.point == "/"
                                ? !path.empty() && path[0] == '/'
                                : path.compare(0, m.point.size(), m.point) == 0 &&
                                      (path.size() == m.point.size() || path[m.point.size()] == '/');
        if (covers && (!best || m.point.size() >= best->point.size())) {
            best = &m;
        }
    }
    return best;
}

bool MayRead(const std::vector<Mount>& table, const Mount& mount, int depth);

// Every layer of an overlay that the table can place, judged. A layer it cannot place (a relative
// path, one no mount covers, or one that only the overlay itself covers, as in a container whose
// root is an overlay over the host's folders) was named in the namespace of whoever mounted it:
// root of this user namespace, since the overlay is in the peer's own table. Such a layer is
// root's doing, and the deadline on reading covers it.
bool OverlayLayersMayBeRead(const std::vector<Mount>& table, const Mount& overlay, int depth)
{
    if (depth >= kOverlayDepthMax) {
        return false;
    }
    for (const std::string& option : Split(overlay.superOptions, ',')) {
        const size_t eq = option.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = option.substr(0, eq);
        if (key != "lowerdir" && key != "lowerdir+" && key != "datadir+" && key != "upperdir") {
            continue;
        }
        // Separators are literal colons (a colon inside a path is escaped); "::" marks data layers.
        for (const std::string& raw : Split(option.substr(eq + 1), ':')) {
            if (raw.empty()) {
                continue;
            }
            const std::string layer = Unescape(raw);
            const Mount* holder = layer[0] == '/' ? Covering(table, layer) : nullptr;
            if (holder && holder->id != overlay.id && !MayRead(table, *holder, depth + 1)) {
                return false;
            }
        }
    }
    return true;
}

bool MayRead(const std::vector<Mount>& table, const Mount& mount, int depth)
{
    if (IsFuse(mount.type)) {
        return false;
    }
    if (mount.type == "overlay") {
        return OverlayLayersMayBeRead(table, mount, depth);
    }
    return true;
}

bool SameUserNamespace(pid_t pid, bool& same)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/ns/user", static_cast<int>(pid));
    struct stat mine {};
    struct stat theirs {};
    if (stat("/proc/self/ns/user", &mine) != 0 || stat(path, &theirs) != 0) {
        return false;
    }
    same = mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
    return true;
}

} // namespace

bool yxfFileIdentity(int fd, yxsFileIdentity& out)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/fdinfo/%d", fd);
    std::string text;
    yxsFileIdentity id;
    if (fd < 0 || !ReadProcText(path, kFdInfoMax, text) || !FdInfoNumber(text, "mnt_id", id.mountId) ||
        !FdInfoNumber(text, "ino", id.inode)) {
        return false;
    }
    out = id;
    return true;
}

yxeSignStatus yxfCheckExecutablePlace(pid_t pid, int& pathFd)
{
    pathFd = -1;
    bool sameNamespace = false;
    if (!SameUserNamespace(pid, sameNamespace)) {
        return kill(pid, 0) == 0 || errno == EPERM ? yxeSignStatus::UnsafeLocation
                                                   : yxeSignStatus::ProcessGone;
    }
    if (!sameNamespace) {
        return yxeSignStatus::UnsafeLocation;
    }

    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/exe", static_cast<int>(pid));
    // O_PATH resolves the link the kernel keeps; no file system is asked to open anything.
    const int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ESRCH ? yxeSignStatus::ProcessGone : yxeSignStatus::NoFile;
    }
    yxsFileIdentity id;
    std::string table;
    std::snprintf(path, sizeof(path), "/proc/%d/mountinfo", static_cast<int>(pid));
    if (!yxfFileIdentity(fd, id) || !ReadProcText(path, kMountTableMax, table)) {
        close(fd);
        return yxeSignStatus::UnsafeLocation;
    }

    std::vector<Mount> mounts;
    const Mount* holder = nullptr;
    for (const std::string& line : Split(table, '\n')) {
        Mount m;
        if (!line.empty() && ParseMount(line, m)) {
            mounts.push_back(std::move(m));
        }
    }
    for (const Mount& m : mounts) {
        if (m.id == id.mountId) {
            holder = &m;
        }
    }
    if (!holder || !MayRead(mounts, *holder, 0)) {
        close(fd);
        return yxeSignStatus::UnsafeLocation;
    }
    pathFd = fd;
    return yxeSignStatus::Ok;
}

} // namespace plat
} // namespace yx
