// Prints what the path mask "$loghome$" stands for on this machine, the way the library expands
// it, so that a booted system with a logged-in user can be checked from outside.
//
//   yxloghome [PATH]   PATH defaults to "$loghome$"
//
// Output: "mask=<GetMaskPath>" and "resolved=<GetAbsolutePathName output>". Exit status 0 when
// the mask names a folder and the path resolves, 1 otherwise.
#include "yxCore/yxcPathUtil.h"

#include <cstdio>

using yx::cmn::yxcPathUtil;
using yx::cmn::yxString;

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: yxloghome [PATH]\n");
        return 2;
    }
    const yxString path = argc == 2 ? yxString(argv[1]) : yxString(yx::cmn::yxPATH_LOGHOME);
    const yxString mask = yxcPathUtil::GetMaskPath(yx::cmn::yxPATH_LOGHOME);
    yxString resolved;
    const bool ok = yxcPathUtil::GetAbsolutePathName(path, resolved);
    std::printf("mask=%s\nresolved=%s\n", mask.c_str(), resolved.c_str());
    return ok && !mask.empty() ? 0 : 1;
}
