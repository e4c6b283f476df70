// Any bytes as a signed file (trailer, CMS block, code directory), and as a code directory alone.
#include "plat/yxcCodeSign.h"
#include "yxCodeDirectory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// The input is first decoded as a bare code directory; the result is ignored, so only crashes or
// sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yx::plat::yxsCodeDirectory cd;
    yx::plat::yxfDecodeCodeDirectory(data, size, cd);

    // An in-memory file lets the same bytes reach CreateWithFd as a descriptor without touching
    // disk; if it cannot be made, the input is skipped.
    const int fd = memfd_create("fuzz-signed", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t done = 0;
    // write may take fewer bytes than asked, so it loops; a zero or negative return stops early,
    // and the done == size test below then skips the signed-file checks.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    std::unique_ptr<yx::plat::yxcStaticCode> code;
    if (done == size && yx::plat::yxcStaticCode::CreateWithFd(fd, code) == yx::plat::yxeSignStatus::Ok) {
        code->CheckValidity("anchor apple generic and certificate leaf[subject.OU] = " KEL_TEAM_ID);
        yx::plat::yxSigningInformation info;
        code->CopySigningInformation(info);
    }
    close(fd);
    return 0;
}
