/*
 * Searches one folder, one entry at a time, for names that match a wildcard filter. FindFirst
 * opens the folder stream and takes its resolved path as the root. ReadMatch then reads entries,
 * stats each one relative to the stream and stops at the first match; FindNext carries on from
 * there. All the getters share the current entry and its stat record and report nothing once the
 * search is closed. Reaching the end, or any failure, closes the search and sets the filter back
 * to "*".
 */
#include "posix/yxcFileFindImpl.h"

#include "general/yxfPathGuard.h"
#include "posix/yxfRealPath.h"
#include "yxCore/yxcDirUtil.h"
#include "yxCore/yxcPathUtil.h"

#include <fnmatch.h>
#include <strings.h>

namespace yx {
namespace cmn {

namespace {
const char kMatchAll[] = "*";
} // namespace

yxcFileFindImpl::yxcFileFindImpl() : m_pDir(nullptr), m_pEntry(nullptr), m_stStatus{}, m_strFilter(kMatchAll)
{
}

yxcFileFindImpl::~yxcFileFindImpl()
{
    Close();
}

yxString yxcFileFindImpl::NormalFilter(const yxString& filter)
{
    // fnmatch's "*" already matches names without a dot, which "*.*" would not.
    return ::strcasecmp(filter.c_str(), "*.*") == 0 ? yxString(kMatchAll) : filter;
}

bool yxcFileFindImpl::IsMatch(const yxString& filter, const char* name)
{
    return filter.find('\0') == yxString::npos && ::fnmatch(filter.c_str(), name, 0) == 0;
}

void yxcFileFindImpl::SetFilter(const yxString& filter)
{
    m_strFilter = NormalFilter(filter);
}

bool yxcFileFindImpl::FindFirst(const yxString& path)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    // Close also sets the filter back to "*", so a filter set before FindFirst holds only when no
    // search was open.
    if (IsOpened()) {
        Close();
    }
    yxString folder = path;
    if (!yxcDirUtil::IsDirectory(path)) {
        folder = yxcPathUtil::GetDirectoryName(path);
        SetFilter(yxcPathUtil::GetFileName(path, true));
    }
    // When the folder part is empty the search fails rather than opening any folder.
    m_pDir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    yxString resolved;
    if (m_pDir == nullptr || !_yxfRealPath(folder, resolved)) {
        Close();
        return false;
    }
    m_strRoot = resolved;
    // This puts exactly one '/' between the root and an entry name; a root of "/" already ends in
    // one.
    if (m_strRoot.empty() || m_strRoot.back() != '/') {
        m_strRoot += '/';
    }
    return ReadMatch(true);
}

bool yxcFileFindImpl::FindNext()
{
    if (!IsOpened()) {
        return false;
    }
    return ReadMatch(false);
}

bool yxcFileFindImpl::ReadMatch(bool giveUpOnFailure)
{
    while ((m_pEntry = ::readdir(m_pDir)) != nullptr) {
        // Relative to the open stream: the entry examined is the one just read, and a deep
        // folder costs no lookup of its whole path. Links are followed, as stat(2) does.
        if (::fstatat(::dirfd(m_pDir), m_pEntry->d_name, &m_stStatus, 0) != 0) {
            if (giveUpOnFailure) {
                Close();
                return false;
            }
            continue;
        }
        // fnmatch without FNM_PERIOD lets "*" match "." and "..", so callers skip them with
        // IsDots.
        if (IsMatch(m_strFilter, m_pEntry->d_name)) {
            return true;
        }
    }
    // The end of the folder and a read error both close the search.
    Close();
    return false;
}

void yxcFileFindImpl::Close()
{
    m_pEntry = nullptr;
    m_strRoot.clear();
    m_strFilter = kMatchAll;
    if (m_pDir != nullptr) {
        ::closedir(m_pDir);
        m_pDir = nullptr;
    }
    // Zeroing the status makes the mode tests below report false when there is no current entry.
    m_stStatus = {};
}

yxString yxcFileFindImpl::GetFileName() const
{
    return IsOpened() ? yxString(m_pEntry->d_name) : yxString();
}

yxString yxcFileFindImpl::GetPathName() const
{
    // The root already ends in '/', so the name is appended directly.
    return IsOpened() ? m_strRoot + m_pEntry->d_name : yxString();
}

yxString yxcFileFindImpl::GetRootDir() const
{
    return m_strRoot;
}

uint64_t yxcFileFindImpl::GetSize() const
{
    return IsOpened() ? static_cast<uint64_t>(m_stStatus.st_size) : 0;
}

bool yxcFileFindImpl::IsDirectory() const
{
    return S_ISDIR(m_stStatus.st_mode);
}

bool yxcFileFindImpl::IsDots() const
{
    if (!IsOpened() || !IsDirectory()) {
        return false;
    }
    const char* name = m_pEntry->d_name;
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool yxcFileFindImpl::IsHidden() const
{
    if (!IsOpened()) {
        return false;
    }
    const char* name = m_pEntry->d_name;
    // Names such as ".profile" count; ".", ".." and any name whose second character is '.' do not.
    return name[0] == '.' && name[1] != '\0' && name[1] != '.';
}

bool yxcFileFindImpl::IsNormal() const
{
    return S_ISREG(m_stStatus.st_mode);
}

bool yxcFileFindImpl::IsReadOnly() const
{
    // Owner, group and others may read; nobody may write or execute. A zeroed record is 0.
    return (m_stStatus.st_mode & 0777) == 0444;
}

bool yxcFileFindImpl::IsSystem() const
{
    return false;
}

bool yxcFileFindImpl::IsDevice() const
{
    // Only block devices count; character devices report false.
    return S_ISBLK(m_stStatus.st_mode);
}

bool yxcFileFindImpl::IsReParsePoint() const
{
    return false;
}

bool yxcFileFindImpl::IsOpened() const
{
    // A stream needs a current entry as well to count as open.
    return m_pDir != nullptr && m_pEntry != nullptr;
}

} // namespace cmn
} // namespace yx
