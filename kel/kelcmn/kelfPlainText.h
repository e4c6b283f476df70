// The text of a decrypted buffer, as every reader of the product's encrypted files takes it.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>
#include <vector>

namespace kel {
namespace cmn {

// The plaintext's first `produced` bytes (never more than the buffer holds) up to its first
// zero byte: the module pads with zeros, and what follows a zero was never part of the text.
yx::cmn::yxString _kelfPlainText(const std::vector<uint8_t>& plain, uint32_t produced);

} // namespace cmn
} // namespace kel
