// Reading the whole of a small named file that someone else may have put there: whatever sits at
// the name (a FIFO, a device, a huge file), the reader neither blocks nor reads past a bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

// The bytes of the file at path, when it is a regular file of 1 to maxBytes bytes (symbolic links
// followed). The name is looked at before it is opened, so nothing but a regular file is ever
// opened; the open cannot block and takes no terminal, and what was opened must be what was looked
// at. False otherwise, with why (when given) the reason as a sentence about the file: "it does not
// exist", "it is a FIFO, not a regular file", "it is empty", "it is 9 bytes, more than the bound
// of 8", ... data holds nothing meaningful after a failure.
bool yxfReadBoundedFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& data,
                        std::string* why = nullptr);

} // namespace plat
} // namespace yx
