// Core types and free functions of the library.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace yx {
namespace cmn {

// The library's text type: narrow bytes holding UTF-8.
using yxString = std::string;

// Deletes what the pointer holds and nulls it; false when there was nothing to delete.
template <typename T>
inline bool yxfSafeDelete(T*& pointer)
{
    if (pointer == nullptr) {
        return false;
    }
    delete pointer;
    pointer = nullptr;
    return true;
}

// True when both ranges have the same length and bytes; two empty ranges are the same.
bool yxfIsSameBinary(const void* first, uint64_t firstLength, const void* second, uint64_t secondLength);

// A random (version 4) identifier as 36 upper-case characters, 8-4-4-4-12.
yxString yxfGenerateUuid();

// The variable's value, or an empty string for an empty name or an unset variable.
yxString yxfGetEnv(const yxString& name);

// The first non-empty of TMPDIR, TMP, TEMP, unchanged; "/tmp" when there is none.
yxString yxfGetTempDir();

// Runs the command through the shell and collects its standard output. False only when the
// command cannot be started; its exit status is not judged.
bool yxfExecuteCommand(const char* command, yxString& output);

// Suspends the calling thread for the whole time asked, through signals; any 32-bit value.
void yxfSleep(uint32_t milliseconds);

// Calendar fields of the stamp in the local zone / in UTC; the output is untouched on failure.
// Counterparts: the C library's localtime_r and gmtime_r. The local zone is TZ as it is at the
// moment of the call, also when it changed after an earlier conversion.
bool yxfLocalTime(struct tm* out, const time_t* stamp);
bool yxfGmTime(struct tm* out, const time_t* stamp);

} // namespace cmn
} // namespace yx
