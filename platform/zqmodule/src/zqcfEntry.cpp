// Module object, operation table and context handles.
#include "zqcfInternal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>

namespace zqcf {
namespace {

#ifdef ZQCF_INIT_FAILS
constexpr bool kInitialiseFails = true;
#else
constexpr bool kInitialiseFails = false;
#endif

std::mutex g_contextLock;
std::set<uint64_t> g_contexts;
uint64_t g_nextContext = 1;

uint32_t Unsupported(zqcf_module*)
{
    Record("unsupported");
    return ZQCF_E_UNSUPPORTED;
}

int32_t Initialise(zqcf_module* self, uint64_t* context);
int32_t Release(zqcf_module* self, uint64_t context);

const zqcf_operations kOperations = {
    Unsupported, Unsupported,      Initialise,       Release,          Unsupported, Unsupported,
    Unsupported, Unsupported,      EncryptSymmetric, DecryptSymmetric, Unsupported, Unsupported,
    Unsupported, EncryptPublicKey, Unsupported,      Unsupported,
};
static_assert(sizeof(kOperations) == ZQCF_OPERATION_COUNT * sizeof(void*),
              "every position of the table is filled");

zqcf_module g_module = {&kOperations};

#ifdef ZQCF_NEEDS_SIBLING
// A library installed beside the module, found through the module's run path ($ORIGIN).
extern "C" int zqcf_sibling_ready();
#endif

int32_t Initialise(zqcf_module* self, uint64_t* context)
{
    Record("initialise");
    if (self != &g_module || context == nullptr) {
        return ZQCF_E_ARGUMENT;
    }
#ifdef ZQCF_NEEDS_SIBLING
    if (zqcf_sibling_ready() != 1) {
        return ZQCF_E_INIT;
    }
#endif
    if (kInitialiseFails) {
        return ZQCF_E_INIT;
    }
    std::lock_guard<std::mutex> lock(g_contextLock);
    const uint64_t handle = g_nextContext++;
    g_contexts.insert(handle);
    *context = handle;
    return ZQCF_OK;
}

int32_t Release(zqcf_module* self, uint64_t context)
{
    Record("release");
    if (self != &g_module) {
        return ZQCF_E_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(g_contextLock);
    return g_contexts.erase(context) == 1 ? ZQCF_OK : ZQCF_E_CONTEXT;
}

} // namespace

bool IsOpenContext(const zqcf_module* self, uint64_t context)
{
    if (self != &g_module) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_contextLock);
    return g_contexts.count(context) == 1;
}

void Record(const char* operation)
{
#ifdef ZQCF_RECORD_PATH
    // The path is fixed when the variant is built; a module loaded into a privileged process
    // must not take it from its environment.
    const int fd = open(ZQCF_RECORD_PATH, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%ld %s\n", static_cast<long>(getpid()), operation);
    if (n > 0 && static_cast<size_t>(n) < sizeof line) {
        // One append-mode write per line keeps lines from concurrent processes whole.
        (void)!write(fd, line, static_cast<size_t>(n));
    }
    close(fd);
#else
    (void)operation;
#endif
}

} // namespace zqcf

#ifndef ZQCF_OMIT_ENTRY
extern "C" __attribute__((visibility("default"))) zqcf_module* getCZq_cu()
{
#ifdef ZQCF_ENTRY_RETURNS_NULL
    return nullptr;
#else
    return &zqcf::g_module;
#endif
}
#endif
