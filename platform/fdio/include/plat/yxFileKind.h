// Opening a named file to read it, where a FIFO, a device or a terminal planted at the name must
// neither block the reader nor become its controlling terminal, and saying what such a file is.
#pragma once

#include <sys/types.h>

#include <string>

namespace yx {
namespace plat {

// The kind of file a mode names, as a sentence says it: "a regular file", "a folder", "a FIFO",
// "a socket", "a character device", "a block device", "a symbolic link", "of another kind".
const char* yxfFileKindText(mode_t mode);

// Opens path read-only, close-on-exec, without blocking (a FIFO without a writer) and without
// taking a terminal, and keeps the descriptor only when it is a regular file. Symbolic links are
// followed, as open follows them. Answers the descriptor, or -1 with errno set and why (when
// given) the reason: the system's words when the open fails ("No such file or directory"), or
// what the file is ("it is a FIFO, not a regular file"). The descriptor stays non-blocking,
// which a regular file's reads ignore.
int yxfOpenRegularFile(const std::string& path, std::string* why = nullptr);

} // namespace plat
} // namespace yx
