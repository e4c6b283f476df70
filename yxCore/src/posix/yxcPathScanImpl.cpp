#include "posix/yxcPathScanImpl.h"

#include "posix/yxfRealPath.h"
#include "yxCore/yxcFileFind.h"

#include <deque>
#include <unordered_set>

namespace yx {
namespace cmn {

namespace {

// True when exactly three characters follow the last dot.
bool HasThreeAfterLastDot(const yxString& text)
{
    const yxString::size_type dot = text.rfind('.');
    return dot != yxString::npos && text.size() - dot - 1 == 3;
}

// The key under which a searched folder is remembered: its resolved path without the "/" that
// the search appends, as realpath gives the sub-folders.
yxString FolderKey(const yxString& root)
{
    if (root.size() > 1 && root.back() == '/') {
        return root.substr(0, root.size() - 1);
    }
    return root;
}

} // namespace

bool yxcPathScanImpl::HandFiles(const yxString& folder, const yxString& filter,
                                yxcPathScan::yxcCallback& callback)
{
    const bool threeOnly = HasThreeAfterLastDot(filter);
    yxcFileFind finder;
    finder.SetFilter(filter);
    for (bool found = finder.FindFirst(folder); found; found = finder.FindNext()) {
        if (finder.IsDots() || finder.IsDirectory()) {
            continue;
        }
        const yxString path = finder.GetPathName();
        if (threeOnly && !HasThreeAfterLastDot(path)) {
            continue;
        }
        bool stop = false;
        callback.HandleFile(path, stop);
        if (stop) {
            return false;
        }
    }
    return true;
}

void yxcPathScanImpl::Scan(const yxString& folder, const yxString& filter,
                           yxcPathScan::yxcCallback& callback, bool recursive)
{
    // Only folders still to be searched wait here; the set holds every folder queued or
    // searched, by resolved path, so a link back to an enclosing folder ends the descent.
    std::deque<yxString> queue{folder};
    std::unordered_set<yxString> known;
    while (!queue.empty()) {
        const yxString current = queue.front();
        queue.pop_front();
        if (!HandFiles(current, filter, callback)) {
            return;
        }
        yxcFileFind finder;
        bool found = finder.FindFirst(current);
        if (found && recursive) {
            known.insert(FolderKey(finder.GetRootDir()));
        }
        for (; found; found = finder.FindNext()) {
            if (!finder.IsDirectory() || finder.IsDots()) {
                continue;
            }
            const yxString path = finder.GetPathName();
            bool stop = false;
            callback.HandleDirectory(path, stop);
            if (stop) {
                return;
            }
            yxString resolved;
            if (recursive && _yxfRealPath(path, resolved) && known.insert(resolved).second) {
                queue.push_back(path);
            }
        }
        if (!recursive) {
            return;
        }
    }
}

} // namespace cmn
} // namespace yx
