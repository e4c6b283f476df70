// Entries of one folder that match a wildcard filter, with their attributes and times.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>

namespace yx {
namespace cmn {

class yxcDateTime;
class yxcFileFindImpl;

// Entries come in the order the system reads them, "." and ".." included (IsDots tells them
// apart). Attributes are those of the link target: entries are examined with stat(2). A search
// that runs out or fails is closed, which also resets the filter to "*".
class yxcFileFind {
public:
    yxcFileFind();
    virtual ~yxcFileFind();

    yxcFileFind(const yxcFileFind&) = delete;
    yxcFileFind& operator=(const yxcFileFind&) = delete;

    // fnmatch(3) pattern without flags, so "*" also matches a leading dot; "*.*" means "*".
    void SetFilter(const yxString& filter);
    // A folder is searched with the current filter; any other path searches its folder part
    // with its name part as the filter ("/a/b/*.txt"). Closes an active search first.
    bool FindFirst(const yxString& path);
    bool FindNext();
    void Close();

    yxString GetFileName() const;
    // Always empty: there are no short names here.
    yxString GetAlternateFileName() const;
    // The resolved folder, "/", and the name.
    yxString GetPathName() const;
    // The resolved folder with a trailing "/"; kept in any state, empty once closed.
    yxString GetRootDir() const;
    uint64_t GetSize() const;

    // Creation time is the status-change time. The value forms assign POSIX seconds (local
    // kind); the text forms give the long local form "%A, %B %d, %Y, %H:%M:%S". False, with
    // the argument untouched, when no search is active.
    bool GetCreationTime(yxcDateTime& value) const;
    bool GetLastAccessTime(yxcDateTime& value) const;
    bool GetLastWriteTime(yxcDateTime& value) const;
    bool GetCreationTime(yxString& text) const;
    bool GetLastAccessTime(yxString& text) const;
    bool GetLastWriteTime(yxString& text) const;

    bool IsDirectory() const;
    // "." or "..".
    bool IsDots() const;
    // A leading dot followed by anything but a dot.
    bool IsHidden() const;
    // A regular file.
    bool IsNormal() const;
    // Permission bits exactly 0444.
    bool IsReadOnly() const;
    bool IsSystem() const;
    // A block device.
    bool IsDevice() const;
    bool IsReParsePoint() const;

private:
    yxcFileFindImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
