#include "yxCore/yxfCore.h"

#include "general/yxfPathGuard.h"

#include <cstdlib>

namespace yx {
namespace cmn {

// Empty names and names holding a NUL are refused. An unset variable and one set to an empty value
// both give an empty string.
yxString yxfGetEnv(const yxString& name)
{
    if (!_yxfIsSystemText(name)) {
        return yxString();
    }
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? yxString() : yxString(value);
}

// The first non-empty value of TMPDIR, TMP and TEMP, in that order, wins; "/tmp" is the last
// resort.
yxString yxfGetTempDir()
{
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        yxString value = yxfGetEnv(name);
        if (!value.empty()) {
            return value;
        }
    }
    return "/tmp";
}

} // namespace cmn
} // namespace yx
