// Operations on POSIX path text, and the few that ask the running system.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

// The path mask token that stands for the console user's home folder.
inline constexpr char yxPATH_LOGHOME[] = "$loghome$";

// Directory names produced here keep their trailing "/". Failure is an empty string (or false).
class yxcPathUtil {
public:
    yxcPathUtil() = delete;

    static yxString AppendSeparator(const yxString& path);
    static yxString RemoveSeparator(const yxString& path);
    static yxString AppendPath(const yxString& directory, const yxString& name);
    static yxString GetDirectoryName(const yxString& path);
    static yxString GetFileName(const yxString& path, bool keepExtension);
    static yxString GetExtension(const yxString& path);
    static yxString ChangeExtension(const yxString& path, const yxString& extension);
    static yxString GetPathRoot(const yxString& path);
    static yxString ExtractRelativePath(const yxString& base, const yxString& path);

    // Expands a leading mask token, then resolves the path with realpath.
    static bool GetAbsolutePathName(const yxString& path, yxString& output);
    static yxString GetMaskPath(const yxString& token);
    static yxString GetCurrentModulePathName();
    static yxString GetMainModulePathName();

    static char GetDirectorySeparator();
    static bool IsNetworkPath(const yxString& path, yxString& output);
    static yxString GetAlternatePathName(const yxString& path);
};

} // namespace cmn
} // namespace yx
