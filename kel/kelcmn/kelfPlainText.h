// The text of a decrypted buffer, as every reader of the product's encrypted files takes it.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel {
namespace cmn {

// How many of the plaintext's bytes are text: its first `produced` bytes (never more than the
// capacity of the buffer) up to its first zero byte. The module pads with zeros, and what follows
// a zero was never part of the text.
size_t _kelfPlainTextLength(const uint8_t* plain, size_t capacity, uint32_t produced);

// That text, copied out of plain.
yx::cmn::yxString _kelfPlainText(const std::vector<uint8_t>& plain, uint32_t produced);

} // namespace cmn
} // namespace kel
