// Path text operations and path resolution behind yxcPathUtil.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

// Static-only holder of path functions; its constructor is deleted, so it cannot be instantiated.
class yxcPathUtilImpl {
public:
    yxcPathUtilImpl() = delete;

    // Pure text (yxcPathUtilImpl.cpp).
    static yxString AppendSeparator(const yxString& path);
    static yxString RemoveSeparator(const yxString& path);
    // Joins with one '/' unless directory already ends in one; an empty directory gives an empty
    // result.
    static yxString AppendPath(const yxString& directory, const yxString& name);
    // The result keeps its trailing '/'.
    static yxString GetDirectoryName(const yxString& path);
    static yxString GetFileName(const yxString& path, bool keepExtension);
    static yxString GetExtension(const yxString& path);
    // Cuts at the last dot anywhere in the path and appends extension as given, so it needs its
    // own dot.
    static yxString ChangeExtension(const yxString& path, const yxString& extension);
    // Always "/" for non-empty input.
    static yxString GetPathRoot(const yxString& path);
    // Empty unless base is a strict prefix of path.
    static yxString ExtractRelativePath(const yxString& base, const yxString& path);

    // Against the running system (posix/).
    static bool GetAbsolutePathName(const yxString& path, yxString& output);
    static yxString GetMaskPath(const yxString& token);
    static yxString GetCurrentModulePathName();
    static yxString GetMainModulePathName();
};

} // namespace cmn
} // namespace yx
