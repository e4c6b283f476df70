// The signed content of a block: what the signer vouches for.
//
// Encoding (big-endian, no padding, nothing after the last field):
//   "YXCD" | version 1 (1 byte) | hash kind 1 = SHA-256 (1 byte) | 0x0000
//   | identifier length (2 bytes) | identifier | 32 hash bytes
//   | requirements length (2 bytes) | requirements text
// Identifier: 1..yxIDENTIFIER_MAX printable ASCII characters, no '"' or '\'. Requirements:
// 1..yxREQUIREMENT_MAX printable ASCII characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

inline constexpr size_t yxIDENTIFIER_MAX = 255;
inline constexpr size_t yxSHA256_SIZE = 32;

struct yxsCodeDirectory {
    std::string identifier;
    uint8_t sha256[yxSHA256_SIZE] = {};
    std::string requirements;
};

// False for a text the directory cannot carry.
bool yxfIsValidIdentifier(const std::string& identifier);
bool yxfIsValidRequirementText(const std::string& text);

// False when the fields cannot be carried (see above); out is then left empty.
bool yxfEncodeCodeDirectory(const yxsCodeDirectory& cd, std::vector<uint8_t>& out);
// False for anything but one exact, well-formed encoding.
bool yxfDecodeCodeDirectory(const uint8_t* data, size_t size, yxsCodeDirectory& out);

} // namespace plat
} // namespace yx
