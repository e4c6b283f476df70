// The fuzz targets' assertion: a broken property ends the run as a crash libFuzzer reports.
#pragma once

#include <cstdlib>

inline void yxfFuzzCheck(bool condition)
{
    if (!condition) {
        std::abort();
    }
}
