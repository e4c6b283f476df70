// A private temporary folder for file tests, removed with everything in it.
#pragma once

#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace yxtest {

class TempDir : public yxTestTempDir {
public:
    TempDir() : yxTestTempDir("yxcrypto-test-") { EXPECT_TRUE(Ok()); }

    std::string Write(const std::string& name, const std::vector<unsigned char>& data) const
    {
        const std::string path = PathOf(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        EXPECT_TRUE(out.good());
        return path;
    }
};

} // namespace yxtest
