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
    // "$loghome$": the home folder of the user at the console, or empty. Counterpart:
    // SCDynamicStoreCopyConsoleUser. Here the console user is the user of seat0's active session
    // when its class is a user's own ("user", "user-early", "user-light", "user-early-light"); the
    // greeter and the lock screen are nobody's. The folder is the one the user database records.
    static yxString GetMaskPath(const yxString& token);
    // The image holding this code. Counterpart: dladdr, which on the platform reports the
    // image's own path; for code in the main program that is GetMainModulePathName, never the
    // name the program was started by (unless the loader was run with the program's name).
    static yxString GetCurrentModulePathName();
    // The absolute path of the running executable (the path it was started from, or where it
    // was moved since), or empty once no path names it (deleted, or another file renamed over
    // it); never a name with a suffix. Counterpart: proc_pidpath for getpid().
    static yxString GetMainModulePathName();

    static char GetDirectorySeparator();
    static bool IsNetworkPath(const yxString& path, yxString& output);
    static yxString GetAlternatePathName(const yxString& path);
};

} // namespace cmn
} // namespace yx
