// Shared by the code-signature tests: a private temporary folder and signing with the
// development identities of the build.
#pragma once

#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace cstest {

inline const std::string kIdentifier = "com.corvane.keluninst";
inline const std::string kTeam = YX_TEST_TEAM_ID;

// The authorized-client form: every clause the helper and the manager rely on.
inline std::string VendorRequirement()
{
    return "identifier \"" + kIdentifier +
           "\" and anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
           " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
           " and certificate leaf[subject.OU] = " + kTeam;
}

inline yx::plat::yxeSignerStatus Sign(const std::string& path, const std::string& identity = "vendor",
                                      const std::string& identifier = kIdentifier,
                                      const std::string& requirement = std::string())
{
    yx::plat::yxsSignRequest request;
    request.file = path;
    request.keyPem = std::string(YX_TEST_PKI_DIR) + "/" + identity + ".key";
    request.chainPem = std::string(YX_TEST_PKI_DIR) + "/" + identity + ".chain.pem";
    request.identifier = identifier;
    request.requirement = requirement;
    return yx::plat::yxfSignFile(request);
}

inline yx::plat::yxeSignStatus Check(const std::string& path, const std::string& requirement)
{
    std::unique_ptr<yx::plat::yxcStaticCode> code;
    yx::plat::yxeSignStatus status = yx::plat::yxcStaticCode::CreateWithPath(path, code);
    if (status != yx::plat::yxeSignStatus::Ok)
        return status;
    return code->CheckValidity(requirement);
}

// A private folder under /tmp for each test, and signed files in it.
class SigningTest : public yxtest::TempDirTest {
protected:
    // Some bytes that look like nothing in particular, then signed.
    std::string SignedSample(const std::string& name, const std::string& identity = "vendor", size_t size = 5000)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>((i * 131 + 7) ^ (i >> 8));
        const std::string path = PathOf(name);
        yxtest::WriteBytes(path, bytes);
        EXPECT_EQ(Sign(path, identity), yx::plat::yxeSignerStatus::Ok);
        return path;
    }
};

} // namespace cstest

namespace yx {
namespace plat {
inline void PrintTo(yxeSignStatus s, std::ostream* os)
{
    *os << yxfSignStatusName(s);
}
inline void PrintTo(yxeSignerStatus s, std::ostream* os)
{
    *os << yxfSignerStatusName(s);
}
} // namespace plat
} // namespace yx
