#include "posix/yxcPathScanImpl.h"

#include "posix/yxcFileFindImpl.h"
#include "posix/yxfRealPath.h"
#include "yxCore/yxcDirUtil.h"
#include "yxCore/yxcPathUtil.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace yx {
namespace cmn {

namespace {

// True when exactly three characters follow the last dot.
bool HasThreeAfterLastDot(const yxString& text)
{
    const yxString::size_type dot = text.rfind('.');
    return dot != yxString::npos && text.size() - dot - 1 == 3;
}

bool IsDotsName(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// One of the two searches of a folder, for its files and for its sub-folders, as an entry
// search runs it: the entries before the first match must all be examined, and one that cannot
// be ends the search; after the first match such an entry is passed by.
struct Pass {
    explicit Pass(const yxString& text) : filter(yxcFileFindImpl::NormalFilter(text)) {}

    yxString filter;
    bool started = false;
    bool ended = false;

    // Whether the entry is one this search stops on.
    bool Takes(const char* name, bool examined)
    {
        if (ended) {
            return false;
        }
        if (!examined) {
            ended = !started;
            return false;
        }
        if (!yxcFileFindImpl::IsMatch(filter, name)) {
            return false;
        }
        started = true;
        return true;
    }
};

struct SubFolder {
    yxString name;
    bool link;
};

} // namespace

bool yxcPathScanImpl::SearchFolder(const yxString& path, bool known, const yxString& filter,
                                   yxcPathScan::yxcCallback& callback, bool recursive,
                                   std::deque<yxString>& queue, std::unordered_set<yxString>& seen)
{
    // As an entry search takes its path: a folder is searched with the filter, anything else
    // names its folder part and, for both searches, its name part as the filter.
    yxString folder = path;
    Pass files(filter);
    Pass folders("*");
    if (!known && !yxcDirUtil::IsDirectory(path)) {
        folder = yxcPathUtil::GetDirectoryName(path);
        files = Pass(yxcPathUtil::GetFileName(path, true));
        folders = files;
    }
    DIR* stream = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (stream == nullptr) {
        return true;
    }
    yxString root;
    if (known) {
        root = folder;
    } else if (!_yxfRealPath(folder, root)) {
        ::closedir(stream);
        return true;
    }
    if (root.back() != '/') {
        root += '/';
    }
    if (recursive) {
        seen.insert(root.size() > 1 ? root.substr(0, root.size() - 1) : root);
    }

    // One read serves both searches: files are handed over as they come, sub-folders after the
    // last file, so the order is the same as reading the folder twice. An entry is examined
    // with stat (following links) while a search still waits for its first match, and whenever
    // its type alone cannot tell: a link, or a system that does not report types. Otherwise the
    // type that readdir reports is what stat would say.
    const bool threeOnly = HasThreeAfterLastDot(filter);
    std::vector<SubFolder> subFolders;
    bool stopped = false;
    const int handle = ::dirfd(stream);
    while (!stopped && !(files.ended && folders.ended)) {
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            break;
        }
        const char* name = entry->d_name;
        bool examined = true;
        bool isFolder = entry->d_type == DT_DIR;
        const bool link = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (link || !files.started || !folders.started) {
            struct stat st {};
            examined = ::fstatat(handle, name, &st, 0) == 0;
            isFolder = examined && S_ISDIR(st.st_mode);
        }
        if (files.Takes(name, examined) && !isFolder) {
            const yxString filePath = root + name;
            if (!threeOnly || HasThreeAfterLastDot(filePath)) {
                callback.HandleFile(filePath, stopped);
            }
        }
        if (folders.Takes(name, examined) && isFolder && !IsDotsName(name)) {
            subFolders.push_back({name, link});
        }
    }
    ::closedir(stream);
    if (stopped) {
        return false;
    }
    for (const SubFolder& sub : subFolders) {
        const yxString subPath = root + sub.name;
        bool stop = false;
        callback.HandleDirectory(subPath, stop);
        if (stop) {
            return false;
        }
        if (!recursive) {
            continue;
        }
        // A real folder inside a resolved one is resolved already; only a link needs realpath.
        yxString resolved = subPath;
        if ((!sub.link || _yxfRealPath(subPath, resolved)) && seen.insert(resolved).second) {
            queue.push_back(resolved);
        }
    }
    return true;
}

void yxcPathScanImpl::Scan(const yxString& folder, const yxString& filter, yxcPathScan::yxcCallback& callback,
                           bool recursive)
{
    // Only folders still to be searched wait here, by resolved path; the set holds every folder
    // queued or searched, so a link back to an enclosing folder ends the descent.
    std::deque<yxString> queue;
    std::unordered_set<yxString> seen;
    bool known = false;
    yxString current = folder;
    while (SearchFolder(current, known, filter, callback, recursive, queue, seen) && recursive &&
           !queue.empty()) {
        current = queue.front();
        queue.pop_front();
        known = true;
    }
}

} // namespace cmn
} // namespace yx
