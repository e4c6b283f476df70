// File questions and changes behind yxcFileUtil.
#pragma once

#include "yxCore/yxcFileUtil.h"

namespace yx {
namespace cmn {

class yxcFileUtilImpl {
public:
    yxcFileUtilImpl() = delete;

    static bool IsExists(const yxString& path);
    static bool Delete(const yxString& path);
    static bool Copy(const yxString& source, const yxString& destination, bool overwrite);
    static bool Move(const yxString& source, const yxString& destination, bool overwrite);
    static bool SetHidden(const yxString& path, bool hidden);
    static bool SetReadOnly(const yxString& path, bool readOnly, yxeUsrFlag who);
    static bool GetBinary(const yxString& path, yxcBinary& buffer);
    static bool SetBinary(const yxString& path, const yxcBinary& buffer);

    // The folder that will hold the path exists or has just been made. A path without any
    // folder part gives false.
    static bool MakeFolderOf(const yxString& path);
};

} // namespace cmn
} // namespace yx
