#include "general/yxCpuFeatures.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace yx {
namespace cmn {

namespace {

std::atomic<bool> g_instructionsEnabled{true};

struct yxsCpuSupport {
    bool sha;
    bool aes;
    bool wideAes;
};

const yxsCpuSupport& CpuSupport()
{
    static const yxsCpuSupport support = [] {
        yxsCpuSupport s{false, false, false};
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        // The instruction paths also use SSSE3 shuffles and SSE4.1 blends and extracts.
        const bool sse = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
        s.aes = sse && __builtin_cpu_supports("aes");
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        // Leaf 7, sub-leaf 0: EBX bit 29 announces the SHA extensions.
        if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
            s.sha = sse && ((ebx >> 29) & 1u) != 0;
            // ECX bit 9: VAES; AVX2 as the runtime reports it also means the system saves the
            // 256-bit registers.
            s.wideAes = s.aes && ((ecx >> 9) & 1u) != 0 && __builtin_cpu_supports("avx2");
        }
#endif
        return s;
    }();
    return support;
}

} // namespace

bool _yxfUseShaInstructions()
{
    return CpuSupport().sha && g_instructionsEnabled.load(std::memory_order_relaxed);
}

bool _yxfUseAesInstructions()
{
    return CpuSupport().aes && g_instructionsEnabled.load(std::memory_order_relaxed);
}

bool _yxfUseWideAesInstructions()
{
    return CpuSupport().wideAes && g_instructionsEnabled.load(std::memory_order_relaxed);
}

void _yxfEnableCpuInstructions(bool enable)
{
    g_instructionsEnabled.store(enable, std::memory_order_relaxed);
}

} // namespace cmn
} // namespace yx
