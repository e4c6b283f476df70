// The signed content of a block: what the signer vouches for.
//
// Encoding (big-endian, no padding, nothing after the last field):
//   "YXCD" | version 2 (1 byte) | hash kind 1 = SHA-256 (1 byte) | 0x0000
//   | signed length (8 bytes) | identifier length (2 bytes) | identifier | 32 hash bytes
//   | requirements length (2 bytes) | requirements text
// Identifier: 1..yxIDENTIFIER_MAX printable ASCII characters, no '"' or '\'. Requirements:
// 1..yxREQUIREMENT_MAX printable ASCII characters. The signed length is the number of original
// bytes the hash covers: a file of any other length is refused without being hashed. Version 1
// lacked it and is refused as a whole: such a file has to be signed again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

inline constexpr size_t yxIDENTIFIER_MAX = 255;
inline constexpr size_t yxSHA256_SIZE = 32;

inline constexpr uint8_t yxCODE_DIRECTORY_VERSION = 2;

struct yxsCodeDirectory {
    uint64_t signedLength = 0;
    std::string identifier;
    uint8_t sha256[yxSHA256_SIZE] = {};
    std::string requirements;
};

// False for a text the directory cannot carry.
bool yxfIsValidIdentifier(const std::string& identifier);
bool yxfIsValidRequirementText(const std::string& text);

// False when the fields cannot be carried (see above); out is then left empty.
bool yxfEncodeCodeDirectory(const yxsCodeDirectory& cd, std::vector<uint8_t>& out);
enum class yxeCodeDirectoryDecode {
    Ok,
    OlderLayout, // a well-marked directory of an earlier version
    Bad,         // anything but one exact, well-formed encoding
};
yxeCodeDirectoryDecode yxfDecodeCodeDirectory(const uint8_t* data, size_t size, yxsCodeDirectory& out);

} // namespace plat
} // namespace yx
