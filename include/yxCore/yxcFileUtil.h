// Questions and changes on regular files by path.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>

namespace yx {
namespace cmn {

class yxcStringList;
class yxcBinary;

// Who besides the owner gets access in SetReadOnly; combine with |. Bit 1 has no effect.
enum yxeUsrFlag {
    yxUSR_GROUP = 2,
    yxUSR_OTHER = 4,
};

inline yxeUsrFlag operator|(yxeUsrFlag a, yxeUsrFlag b)
{
    return static_cast<yxeUsrFlag>(static_cast<int>(a) | static_cast<int>(b));
}

// "File" here is a path that stat(2) (following links) reports as a regular file.
class yxcFileUtil {
public:
    yxcFileUtil() = delete;

    static bool IsExists(const yxString& path);
    // True when there is nothing to delete.
    static bool Delete(const yxString& path);
    static bool Copy(const yxString& source, const yxString& destination, bool overwrite);
    static bool Move(const yxString& source, const yxString& destination, bool overwrite);
    // Hiding is a leading dot in the name.
    static bool SetHidden(const yxString& path, bool hidden);
    static bool SetReadOnly(const yxString& path, bool readOnly, yxeUsrFlag who);
    // Appends every line (line feed dropped) to the list; the list is not cleared first.
    static bool ReadLine(const yxString& path, yxcStringList& list);
    // 0 equal, 1 first greater, 2 second greater, 3 first text empty, 4 bad separators.
    static int32_t VersionCompare(const yxString& first, const yxString& second);
    static bool GetBinary(const yxString& path, yxcBinary& buffer);
    static bool SetBinary(const yxString& path, const yxcBinary& buffer);
};

} // namespace cmn
} // namespace yx
