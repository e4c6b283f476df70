#include "general/yxcPathUtilImpl.h"

#include "posix/yxfRealPath.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yx {
namespace cmn {

namespace {

constexpr size_t kExecutablePathBuffer = 4096;
constexpr char kRunningExecutable[] = "/proc/self/exe";

// Whether path names, now, the very file the process runs (the same device and inode).
bool NamesRunningExecutable(const yxString& path)
{
    struct stat running {};
    struct stat named {};
    return ::stat(kRunningExecutable, &running) == 0 && ::stat(path.c_str(), &named) == 0 &&
           running.st_dev == named.st_dev && running.st_ino == named.st_ino;
}

// The loader's record of the main program, or null.
const struct link_map* MainProgramImage()
{
    void* handle = ::dlopen(nullptr, RTLD_LAZY);
    if (handle == nullptr) {
        return nullptr;
    }
    struct link_map* image = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &image) != 0) {
        image = nullptr;
    }
    // The main program stays loaded whatever its handle count; its record outlives the handle.
    ::dlclose(handle);
    return image;
}

// Stops at the first object, the main program, noting whether it names an interpreter.
int NoteInterpreter(struct dl_phdr_info* object, size_t, void* data)
{
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        if (object->dlpi_phdr[i].p_type == PT_INTERP) {
            *static_cast<bool*>(data) = true;
        }
    }
    return 1;
}

// Whether the kernel executed the main program itself, rather than the dynamic loader with the
// program's name as its argument. The kernel tells where it loaded a program's interpreter; a
// program that names one but for which the kernel loaded none was opened by the loader.
bool KernelRanMainProgram()
{
    if (::getauxval(AT_BASE) != 0) {
        return true;
    }
    bool interpreter = false;
    ::dl_iterate_phdr(NoteInterpreter, &interpreter);
    return !interpreter;
}

} // namespace

yxString yxcPathUtilImpl::GetMainModulePathName()
{
    char buffer[kExecutablePathBuffer] = {};
    const ssize_t length = ::readlink(kRunningExecutable, buffer, sizeof(buffer));
    // readlink does not terminate; a full buffer may hold a cut path, which names nothing.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer) || buffer[0] != '/') {
        return yxString();
    }
    // Once the file's name is gone (deleted, or another file renamed over it, as an upgrade
    // does), the kernel still gives the old path with " (deleted)" after it: a name that anyone
    // who may write to that folder can give a file of their own. The path counts only while it
    // names the running file itself.
    const yxString path(buffer, static_cast<size_t>(length));
    return NamesRunningExecutable(path) ? path : yxString();
}

yxString yxcPathUtilImpl::GetCurrentModulePathName()
{
    Dl_info info{};
    struct link_map* image = nullptr;
    const auto self = &yxcPathUtilImpl::GetCurrentModulePathName;
    if (::dladdr1(reinterpret_cast<const void*>(self), &info, reinterpret_cast<void**>(&image),
                  RTLD_DL_LINKMAP) == 0) {
        return yxString();
    }
    // For the main program the loader reports argv[0], which whoever started the process chose
    // ("exec -a", or a bare name found on PATH that means another file in the current folder);
    // the running executable answers for itself. Unless the kernel ran the loader, which opened
    // the program by the name it was given ("ld.so PROGRAM"): then that name is the image's.
    if (image != nullptr && image == MainProgramImage() && KernelRanMainProgram()) {
        return GetMainModulePathName();
    }
    yxString resolved;
    if (info.dli_fname == nullptr || !_yxfRealPath(info.dli_fname, resolved)) {
        return yxString();
    }
    return resolved;
}

} // namespace cmn
} // namespace yx
