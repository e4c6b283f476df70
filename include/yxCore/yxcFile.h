// A handle on one open file: unbuffered reads and writes, seeking and advisory record locks.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>

namespace yx {
namespace cmn {

// Seek origins, with the values of SEEK_SET, SEEK_CUR and SEEK_END.
enum yxeMoveValue {
    yxMOVE_BEGIN = 0,
    yxMOVE_CURRENT = 1,
    yxMOVE_END = 2,
};

// Bits of the open option word. The access value sits in bits 0-1; yxFILE_CREATE and
// yxFILE_CREATE_ALT each add creation, yxFILE_TRUNCATE cuts an existing file to zero length,
// yxFILE_REGULAR_ONLY refuses all but a regular file. Every other bit is ignored. Write-only opens need the file's folder to exist.
inline constexpr uint32_t yxFILE_ACCESS_MASK = 0x3;
inline constexpr uint32_t yxFILE_ACCESS_READ = 0x0;
inline constexpr uint32_t yxFILE_ACCESS_WRITE = 0x1;
inline constexpr uint32_t yxFILE_ACCESS_READWRITE = 0x2;
inline constexpr uint32_t yxFILE_CREATE = 0x100;
inline constexpr uint32_t yxFILE_CREATE_ALT = 0x200;
inline constexpr uint32_t yxFILE_TRUNCATE = 0x400;
// A read-only open of a file that must be a regular one (a product file to hash or size): the
// open neither blocks (a FIFO without a writer) nor takes a terminal, and anything but a
// regular file is refused (errno EISDIR for a folder, EINVAL for the rest).
inline constexpr uint32_t yxFILE_REGULAR_ONLY = 0x800;

// Bits 4-7 say what an open is for and nothing more: Open accepts them and they change nothing,
// so two words that differ only in them open a file alike. They keep each caller's word the one
// the product has always passed.
inline constexpr uint32_t yxFILE_FOR_LOADING = 0x10;   // a document or ciphertext, read whole
inline constexpr uint32_t yxFILE_FOR_MEASURING = 0x20; // a product file, sized or hashed
inline constexpr uint32_t yxFILE_FOR_READING = 0x40;   // an existing file, read
inline constexpr uint32_t yxFILE_FOR_WRITING = 0x80;   // a file written from its first byte

// The option words the system passes.
// Reads a document or ciphertext (0x10).
inline constexpr uint32_t yxFILE_OPEN_LOAD = yxFILE_ACCESS_READ | yxFILE_FOR_LOADING;
// Reads a product file to size or hash it (0x20).
inline constexpr uint32_t yxFILE_OPEN_MEASURE = yxFILE_ACCESS_READ | yxFILE_FOR_MEASURING;
// Reads an existing file (0x40).
inline constexpr uint32_t yxFILE_OPEN_READ_EXISTING = yxFILE_ACCESS_READ | yxFILE_FOR_READING;
// Writes a file, creating it or cutting it to zero length first (0x701).
inline constexpr uint32_t yxFILE_OPEN_REPLACE =
    yxFILE_ACCESS_WRITE | yxFILE_CREATE | yxFILE_CREATE_ALT | yxFILE_TRUNCATE;
// The same open, in the word the encrypted-text writer has always passed (0x681).
inline constexpr uint32_t yxFILE_OPEN_WRITE_ANEW =
    yxFILE_ACCESS_WRITE | yxFILE_FOR_WRITING | yxFILE_CREATE_ALT | yxFILE_TRUNCATE;

class yxcFileImpl;

class yxcFile {
public:
    yxcFile();
    // Opens at once; the outcome is not reported, but GetName keeps the path even on failure.
    yxcFile(const yxString& path, uint32_t options);
    virtual ~yxcFile();

    yxcFile(const yxcFile&) = delete;
    yxcFile& operator=(const yxcFile&) = delete;

    bool Open(const yxString& path, uint32_t options);
    void Close();

    // One system call each: a short count is not completed. 0 on error or a closed file.
    uint32_t Read(void* buffer, uint32_t count);
    uint32_t Write(const void* buffer, uint32_t count);

    // The size recorded for the file's path (not its descriptor); 0 when unknown.
    uint64_t GetSize();
    // The new position, -1 on failure, 0 on a closed file.
    int64_t Seek(int64_t offset, yxeMoveValue origin);
    int64_t SeekToBegin();
    int64_t SeekToEnd();
    int64_t GetPosition();

    // Exclusive advisory lock on [offset, offset + length); length 0 runs to any future end.
    // Never waits.
    bool Lock(uint64_t offset, uint64_t length);
    bool Unlock(uint64_t offset, uint64_t length);

    int32_t GetHandle() const;
    yxString GetName() const;
    // fsync's result: 0 on success, -1 on failure or a closed file.
    int32_t Flush();

private:
    yxcFileImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
