// Run-time choice between the portable cores and the ones using the CPU's SHA and AES
// instructions. Both give identical results; tests switch the instructions off to compare.
#pragma once

namespace yx {
namespace cmn {

bool _yxfUseShaInstructions();
bool _yxfUseAesInstructions();
// AES on 256-bit registers (VAES with AVX2), on top of the AES instructions.
bool _yxfUseWideAesInstructions();

// Test hook: false makes every core take its portable path until set back to true.
void _yxfEnableCpuInstructions(bool enable);

} // namespace cmn
} // namespace yx
