// Wire format of the service host: one SOCK_SEQPACKET record carries exactly one message.
//
// Record = 16-byte header, then the body. All integers little-endian.
//   offset 0  4 bytes  magic "YXSV"
//   offset 4  1 byte   version, 1
//   offset 5  1 byte   flags: 0x01 wants-reply (the sender waits for a reply to this id),
//                      0x02 is-reply (answers the message with this id); other bits must be
//                      clear, and the two flags never appear together
//   offset 6  2 bytes  reserved, 0
//   offset 8  8 bytes  message id
// Body = zero or more entries, keys in strictly ascending byte order (so every dictionary has
// one encoding and a duplicate key cannot be smuggled in), up to the end of the record:
//   1 byte type (1 bool, 2 signed 64-bit integer, 3 string)
//   2 bytes key length (1 to yxSVC_MAX_KEY), key bytes (no NUL)
//   value: bool 1 byte (0 or 1); integer 8 bytes; string 4 bytes length, then the bytes
// A whole record is at most yxSVC_MAX_RECORD bytes. Anything else does not decode.
#pragma once

#include "plat/yxServiceHost.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx {
namespace plat {

inline constexpr std::size_t yxSVC_MAX_RECORD = 64 * 1024;
inline constexpr std::size_t yxSVC_HEADER_SIZE = 16;
inline constexpr std::size_t yxSVC_MAX_KEY = 255;
inline constexpr std::uint8_t yxSVC_WIRE_VERSION = 1;
inline constexpr std::uint8_t yxSVC_FLAG_WANTS_REPLY = 0x01;
inline constexpr std::uint8_t yxSVC_FLAG_IS_REPLY = 0x02;

struct yxsSVCRECORD {
    std::uint8_t flags = 0;
    std::uint64_t id = 0;
    yxSvcDictionary body;
};

// False (out untouched) when the record would break a rule above, size limit included.
bool yxfSvcEncodeRecord(const yxsSVCRECORD& record, std::vector<std::uint8_t>& out);
// False (out untouched) for anything that is not exactly one well-formed record.
bool yxfSvcDecodeRecord(const std::uint8_t* data, std::size_t size, yxsSVCRECORD& out);

} // namespace plat
} // namespace yx
