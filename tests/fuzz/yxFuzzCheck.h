// The fuzz targets' assertion: a broken property ends the run as a crash libFuzzer reports,
// naming the check that failed so that the log alone says which property broke.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void yxfFuzzCheck(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s:%d\n", file, line);
        std::abort();
    }
}
