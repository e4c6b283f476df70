#include "yxExecutablePlace.h"

#include "plat/yxFdIo.h"
#include "yxMountTable.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace yx {
namespace plat {

namespace {

constexpr size_t kFdInfoMax = 4096;
constexpr int kOverlayDepthMax = 4;

// Reads a small /proc text file whole, up to cap bytes; false when it is larger or unreadable.
bool ReadProcText(const char* path, size_t cap, std::string& out)
{
    const yxcFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) {
        return false;
    }
    out.assign(cap + 1, '\0');
    size_t got = 0;
    if (!yxfReadAtMost(fd.Get(), &out[0], cap + 1, got) || got > cap) {
        return false;
    }
    out.resize(got);
    return true;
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

bool IsFuse(const std::string& type)
{
    return type == "fuse" || type == "fuseblk" || type.compare(0, 5, "fuse.") == 0;
}

// What one view of a mount namespace says about a mount.
enum class Placing {
    Readable, // shown, and neither it nor a layer the view places is a file system to refuse
    Refused,  // shown, and refused (or the view could not be read to its end)
    NotShown, // this view does not show it
};

// A layer of an overlay still to be placed: its path and the overlay it belongs to.
struct Layer {
    std::string path;
    uint64_t overlay = 0;
    bool placed = false;
    bool whole = true; // the holder's line was read whole
    yxsMountLine holder;
};

// The absolute layers of an overlay (upper, lower and data layers). Separators are literal
// colons (a colon inside a path is escaped); "::" marks data layers.
void AddLayers(const yxsMountLine& overlay, std::vector<Layer>& to)
{
    for (const std::string& option : Split(overlay.superOptions, ',')) {
        const size_t eq = option.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = option.substr(0, eq);
        if (key != "lowerdir" && key != "lowerdir+" && key != "datadir+" && key != "upperdir") {
            continue;
        }
        for (const std::string& raw : Split(option.substr(eq + 1), ':')) {
            std::string path = yxfUnescapeMountText(raw);
            if (!path.empty() && path[0] == '/') {
                Layer layer;
                layer.path = std::move(path);
                layer.overlay = overlay.id;
                to.push_back(std::move(layer));
            }
        }
    }
}

// One pass over the table: each layer's holder is the mount whose point is the longest prefix
// of its path, the last of equals (a later mount on the same point hides the earlier one).
bool PlaceLayers(yxcMountTableReader& table, std::vector<Layer>& layers)
{
    std::string_view line;
    bool cut = false;
    uint64_t id = 0;
    std::string point;
    while (table.Next(line, cut)) {
        if (!yxfMountLineHead(line, id, point)) {
            return false; // a line that cannot be read might be the holder of any layer
        }
        for (Layer& layer : layers) {
            if (!yxfMountCovers(point, layer.path) ||
                (layer.placed && point.size() < layer.holder.point.size())) {
                continue;
            }
            layer.placed = true;
            layer.whole = !cut && yxfParseMountLine(line, layer.holder);
            layer.holder.id = id;
            layer.holder.point = point;
        }
    }
    return !table.Failed();
}

// Judges the mount with id in the table open on fd. Only the mount's own line is kept, and for
// an overlay the lines of its layers' holders, level by level: the table is read once more for
// each level of overlays (a view prints the same namespace each time it is read).
//
// A layer that the view cannot place (a relative path, one no mount covers, or one only the
// overlay itself covers, as in a container whose root is an overlay over the host's folders)
// was named in the namespace of whoever mounted the overlay: root of this user namespace, since
// the overlay is in a mount namespace of it. Such a layer is root's doing, and the deadline on
// reading covers it.
Placing Judge(int fd, uint64_t id)
{
    yxcMountTableReader table(fd);
    std::string_view line;
    bool cut = false;
    yxsMountLine mount;
    bool shown = false;
    while (!shown && table.Next(line, cut)) {
        uint64_t lineId = 0;
        if (yxfMountLineId(line, lineId) && lineId == id) {
            if (cut || !yxfParseMountLine(line, mount)) {
                return Placing::Refused;
            }
            shown = true;
        }
    }
    if (!shown) {
        return table.Failed() ? Placing::Refused : Placing::NotShown;
    }
    if (IsFuse(mount.type)) {
        return Placing::Refused;
    }
    std::vector<Layer> layers;
    if (mount.type == "overlay") {
        AddLayers(mount, layers);
    }
    std::vector<uint64_t> judged = {mount.id};
    for (int depth = 1; !layers.empty(); ++depth) {
        if (!table.Rewind() || !PlaceLayers(table, layers)) {
            return Placing::Refused;
        }
        std::vector<Layer> next;
        for (const Layer& layer : layers) {
            if (!layer.placed || layer.holder.id == layer.overlay) {
                continue;
            }
            if (!layer.whole || IsFuse(layer.holder.type)) {
                return Placing::Refused;
            }
            if (layer.holder.type != "overlay" ||
                std::find(judged.begin(), judged.end(), layer.holder.id) != judged.end()) {
                continue;
            }
            if (depth >= kOverlayDepthMax) {
                return Placing::Refused;
            }
            judged.push_back(layer.holder.id);
            AddLayers(layer.holder, next);
        }
        layers = std::move(next);
    }
    return Placing::Readable;
}

Placing JudgeTable(int fd, uint64_t id)
{
    const yxcFd table(fd);
    return table.IsOpen() ? Judge(table.Get(), id) : Placing::Refused;
}

bool SameObject(const struct stat& a, const char* path)
{
    struct stat b {};
    return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The mount table of the namespace open on nsFd as its root sees it, opened by a short-lived
// thread that enters the namespace alone: entering sets the thread's root to the namespace's
// own. Needs CAP_SYS_ADMIN and CAP_SYS_CHROOT; -1 without them (or where entering namespaces is
// filtered, as in the helper's unit).
struct Entry {
    int nsFd = -1;
    int procFd = -1;
    int tableFd = -1;
};

void* EnterAndOpen(void* arg)
{
    Entry* entry = static_cast<Entry*>(arg);
    if (unshare(CLONE_FS) == 0 && setns(entry->nsFd, CLONE_NEWNS) == 0) {
        entry->tableFd = openat(entry->procFd, "thread-self/mountinfo", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    return nullptr;
}

int OpenNamespaceTable(const char* nsPath)
{
    const yxcFd ns(open(nsPath, O_RDONLY | O_CLOEXEC));
    const yxcFd proc(open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!ns.IsOpen() || !proc.IsOpen()) {
        return -1;
    }
    Entry entry;
    entry.nsFd = ns.Get();
    entry.procFd = proc.Get();
    sigset_t all;
    sigset_t was;
    sigfillset(&all);
    pthread_t thread;
    if (pthread_sigmask(SIG_SETMASK, &all, &was) != 0) {
        return -1;
    }
    const bool started = pthread_create(&thread, nullptr, EnterAndOpen, &entry) == 0;
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    if (!started || pthread_join(thread, nullptr) != 0) {
        return -1;
    }
    return entry.tableFd;
}

// A mount the peer's own table does not show, judged in views of the peer's whole mount
// namespace (see the header): the checker's own and init's when the peer shares their
// namespace, else the namespace entered. Not shown in any: refused.
Placing JudgeInWholeNamespace(pid_t pid, uint64_t id)
{
    char nsPath[64];
    std::snprintf(nsPath, sizeof(nsPath), "/proc/%d/ns/mnt", static_cast<int>(pid));
    struct stat peerNs {};
    if (stat(nsPath, &peerNs) != 0) {
        return Placing::Refused;
    }
    Placing placing = Placing::NotShown;
    if (SameObject(peerNs, "/proc/self/ns/mnt")) {
        placing = JudgeTable(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC | O_NOCTTY), id);
    }
    if (placing == Placing::NotShown && pid != 1 && SameObject(peerNs, "/proc/1/ns/mnt")) {
        placing = JudgeTable(open("/proc/1/mountinfo", O_RDONLY | O_CLOEXEC | O_NOCTTY), id);
    }
    if (placing == Placing::NotShown) {
        const int fd = OpenNamespaceTable(nsPath);
        placing = fd >= 0 ? JudgeTable(fd, id) : Placing::NotShown;
    }
    return placing;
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

yxeSignStatus yxfCheckExecutablePlace(pid_t pid, int& pathFd, yxsFileIdentity& identity)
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
    std::snprintf(path, sizeof(path), "/proc/%d/mountinfo", static_cast<int>(pid));
    Placing placing = yxfFileIdentity(fd, id)
                          ? JudgeTable(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY), id.mountId)
                          : Placing::Refused;
    if (placing == Placing::NotShown) {
        placing = JudgeInWholeNamespace(pid, id.mountId);
    }
    if (placing != Placing::Readable) {
        close(fd);
        return yxeSignStatus::UnsafeLocation;
    }
    pathFd = fd;
    identity = id;
    return yxeSignStatus::Ok;
}

} // namespace plat
} // namespace yx
