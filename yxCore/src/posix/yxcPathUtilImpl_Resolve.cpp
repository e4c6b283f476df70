/*
 * Turns a path into its absolute, resolved form with realpath, first replacing a leading masked
 * token between two dollar signs by what GetMaskPath returns for it.
 */
#include "general/yxcPathUtilImpl.h"

#include "posix/yxfRealPath.h"
#include "yxCore/yxcStringUtil.h"

namespace yx {
namespace cmn {

bool yxcPathUtilImpl::GetAbsolutePathName(const yxString& path, yxString& output)
{
    output.clear();
    if (path.empty()) {
        return false;
    }
    // For "$X$/docs" the token is "$X$"; if GetMaskPath gives an empty string the output becomes
    // "/docs". A path with only one dollar sign goes to realpath unchanged.
    if (path[0] == '$') {
        const yxString::size_type close = path.find('$', 1);
        if (close != yxString::npos) {
            const yxString token = path.substr(0, close + 1);
            // The caller sees where an unresolvable masked path pointed.
            output = yxcStringUtil::Replace(path, token, GetMaskPath(token), true);
            yxString resolved;
            if (!_yxfRealPath(output, resolved)) {
                return false;
            }
            output = resolved;
            return true;
        }
    }
    return _yxfRealPath(path, output);
}

} // namespace cmn
} // namespace yx
