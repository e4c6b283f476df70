// Folder stream, current entry and its status behind yxcFileFind.
#pragma once

#include "yxCore/yxcFileFind.h"

#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace yx {
namespace cmn {

class yxcFileFindImpl {
public:
    yxcFileFindImpl();
    virtual ~yxcFileFindImpl();

    yxcFileFindImpl(const yxcFileFindImpl&) = delete;
    yxcFileFindImpl& operator=(const yxcFileFindImpl&) = delete;

    void SetFilter(const yxString& filter);
    bool FindFirst(const yxString& path);
    bool FindNext();
    void Close();

    yxString GetFileName() const;
    yxString GetPathName() const;
    yxString GetRootDir() const;
    uint64_t GetSize() const;

    bool GetCreationTime(yxcDateTime& value) const;
    bool GetLastAccessTime(yxcDateTime& value) const;
    bool GetLastWriteTime(yxcDateTime& value) const;
    bool GetCreationTime(yxString& text) const;
    bool GetLastAccessTime(yxString& text) const;
    bool GetLastWriteTime(yxString& text) const;

    bool IsDirectory() const;
    bool IsDots() const;
    bool IsHidden() const;
    bool IsNormal() const;
    bool IsReadOnly() const;
    bool IsSystem() const;
    bool IsDevice() const;
    bool IsReParsePoint() const;

    bool IsOpened() const;

    // The filter that SetFilter makes of a text: "*" for "*.*" in any letter case.
    static yxString NormalFilter(const yxString& filter);
    // fnmatch(3) without flags; a filter holding a NUL matches nothing.
    static bool IsMatch(const yxString& filter, const char* name);

private:
    // Reads on to the next entry that matches; a failing stat ends the search when
    // giveUpOnFailure is set and skips the entry otherwise.
    bool ReadMatch(bool giveUpOnFailure);
    bool SetTime(time_t stamp, yxcDateTime& value) const;
    bool SetTime(time_t stamp, yxString& text) const;

    DIR* m_pDir;
    dirent* m_pEntry;
    struct stat m_stStatus;
    yxString m_strRoot;
    yxString m_strFilter;
};

} // namespace cmn
} // namespace yx
