// Asks the library for the running program's paths after doing to its own file what the
// arguments say, and prints the answers:
//
//   modulePathProbe [unlink PATH | rename FROM TO | write PATH]...
//
// Output: "main=<GetMainModulePathName>" and "current=<GetCurrentModulePathName>". Exit status
// 0, or 2 when an action fails.
#include "yxCore/yxcPathUtil.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using yx::cmn::yxcPathUtil;

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        int rc = -1;
        if (std::strcmp(argv[i], "unlink") == 0 && i + 1 < argc) {
            rc = ::unlink(argv[++i]);
        } else if (std::strcmp(argv[i], "rename") == 0 && i + 2 < argc) {
            rc = ::rename(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (std::strcmp(argv[i], "write") == 0 && i + 1 < argc) {
            const int fd = ::open(argv[++i], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
            rc = fd < 0 ? -1 : ::close(fd);
        }
        if (rc != 0) {
            std::fprintf(stderr, "modulePathProbe: action %d failed\n", i);
            return 2;
        }
    }
    std::printf("main=%s\ncurrent=%s\n", yxcPathUtil::GetMainModulePathName().c_str(),
                yxcPathUtil::GetCurrentModulePathName().c_str());
    return 0;
}
