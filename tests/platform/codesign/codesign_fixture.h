// Shared by the code-signature tests: a private temporary folder and signing with the
// development identities of the build.
#pragma once

#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"
#include "yxTestTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace cstest {

inline const std::string kIdentifier = "com.example.keluninst";
inline const std::string kTeam = YX_TEST_TEAM_ID;

// The authorized-client form: every clause the helper and the manager rely on.
inline std::string VendorRequirement()
{
    return "identifier \"" + kIdentifier +
           "\" and anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
           " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
           " and certificate leaf[subject.OU] = " +
           kTeam;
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
    if (status != yx::plat::yxeSignStatus::Ok) {
        return status;
    }
    return code->CheckValidity(requirement);
}

// Runs a program to its end; true when it exits 0.
inline bool Run(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(&a[0]);
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 &&
           waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void PutBigEndian(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Signs the file at path as the vendor without the library: the code directory is laid out here
// byte by byte in the given version (1: no signed length; 2: the current one), and the openssl
// command makes the CMS block with the given digest. The directory carries requirement as its
// requirements text, and the block the certificates of the PEM file extraCerts besides the
// vendor's chain. True when the file was rewritten.
inline bool SignByHand(const std::string& path, int version,
                       const std::string& requirement = VendorRequirement(),
                       const std::string& extraCerts = std::string(), const std::string& digest = "sha256")
{
    const std::vector<uint8_t> original = yxtest::ReadBytes(path);
    std::vector<uint8_t> cd = {'Y', 'X', 'C', 'D', static_cast<uint8_t>(version), 1, 0, 0};
    if (version >= 2) {
        PutBigEndian(cd, original.size(), 8);
    }
    PutBigEndian(cd, kIdentifier.size(), 2);
    cd.insert(cd.end(), kIdentifier.begin(), kIdentifier.end());
    uint8_t sha[SHA256_DIGEST_LENGTH];
    SHA256(original.data(), original.size(), sha);
    cd.insert(cd.end(), sha, sha + sizeof(sha));
    const std::string& req = requirement;
    PutBigEndian(cd, req.size(), 2);
    cd.insert(cd.end(), req.begin(), req.end());
    yxtest::WriteBytes(path + ".cd", cd);

    const std::string pki = YX_TEST_PKI_DIR;
    std::vector<uint8_t> certs = yxtest::ReadBytes(pki + "/devca.pem");
    if (!extraCerts.empty()) {
        const std::vector<uint8_t> extra = yxtest::ReadBytes(extraCerts);
        certs.insert(certs.end(), extra.begin(), extra.end());
    }
    yxtest::WriteBytes(path + ".certs", certs);
    if (!Run({YX_TEST_OPENSSL, "cms",
              "-sign",         "-binary",
              "-nodetach",     "-nosmimecap",
              "-md",           digest,
              "-outform",      "DER",
              "-in",           path + ".cd",
              "-out",          path + ".block",
              "-signer",       pki + "/vendor.pem",
              "-inkey",        pki + "/vendor.key",
              "-certfile",     path + ".certs"})) {
        return false;
    }
    const std::vector<uint8_t> block = yxtest::ReadBytes(path + ".block");
    std::vector<uint8_t> file = original;
    file.insert(file.end(), block.begin(), block.end());
    PutBigEndian(file, block.size(), 4);
    const std::vector<uint8_t> rest = {1, 0, 0, 0};
    file.insert(file.end(), rest.begin(), rest.end());
    const std::string magic = "~YX signature appended~\n";
    file.insert(file.end(), magic.begin(), magic.end());
    yxtest::WriteBytes(path, file);
    return !block.empty();
}

// A private temporary folder for each test, and signed files in it.
class SigningTest : public yxtest::TempDirTest {
protected:
    // Some bytes that look like nothing in particular, then signed.
    std::string SignedSample(const std::string& name, const std::string& identity = "vendor",
                             size_t size = 5000)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<uint8_t>((i * 131 + 7) ^ (i >> 8));
        }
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
