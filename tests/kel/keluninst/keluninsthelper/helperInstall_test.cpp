// No silent development keys: a build made with them, as test builds are, refuses to be
// installed, naming each one and how to do better; a build with the vendor's own material, or
// one that allows the development material explicitly, is set up to install.
#include "helperTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace helpertest;
namespace fs = std::filesystem;

namespace {

const char* const kDevNames[] = {"KEL_ARIA_MK", "KEL_IV", "KEL_WBLT_ARIA_MASTERKEY", "KEL_TRUST_ANCHOR"};

// Configures the project (nothing is built) into a fresh folder; its output.
std::string Configure(const std::string& dir, const std::string& options)
{
    std::string output;
    EXPECT_EQ(RunShell(std::string("'" KEL_CMAKE "' -S '" KEL_SOURCE_DIR "' -B '") + dir +
                           "' -G Ninja -DYX_BUILD_TESTS=OFF -DYX_BUILD_BENCH=OFF " + options,
                       output),
              0)
        << output;
    return output;
}

std::string InstallScript(const std::string& dir)
{
    return ReadText(dir + "/cmake_install.cmake");
}

} // namespace

TEST(HelperInstall, ABuildWithDevelopmentKeysRefusesToInstall)
{
    // Configured with the defaults and nothing built: the refusal comes before any file is needed.
    const std::string build = FreshDir();
    Configure(build, "");
    const std::string prefix = FreshDir();
    std::string output;
    EXPECT_NE(RunShell("'" KEL_CMAKE "' --install '" + build + "' --prefix '" + prefix + "'", output), 0);
    EXPECT_NE(output.find("Refusing to install the uninstall helper"), std::string::npos) << output;
    for (const char* name : kDevNames) {
        EXPECT_NE(output.find(std::string(name) + ": the development"), std::string::npos) << name << "\n"
                                                                                           << output;
    }
    EXPECT_NE(output.find("-DKEL_ALLOW_DEV_KEYS=ON"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_empty(prefix)) << "something was installed";
}

TEST(HelperInstall, OwnMaterialOrAnExplicitAllowanceInstalls)
{
    const std::string own = FreshDir();
    const std::string ownOutput =
        Configure(own, "-DKEL_ARIA_MK=" + std::string(64, 'c') + " -DKEL_IV=" + std::string(32, 'd') +
                           " -DKEL_WBLT_ARIA_MASTERKEY=" + std::string(64, 'e') +
                           " -DKEL_TRUST_ANCHOR=" KEL_PKI_DIR "/rogue-root.pem");
    EXPECT_EQ(ownOutput.find("development key material"), std::string::npos) << ownOutput;
    EXPECT_EQ(InstallScript(own).find("Refusing"), std::string::npos);

    // The development material, allowed: still named at configure time, installed all the same.
    const std::string allowed = FreshDir();
    const std::string allowedOutput = Configure(allowed, "-DKEL_ALLOW_DEV_KEYS=ON");
    for (const char* name : kDevNames) {
        EXPECT_NE(allowedOutput.find(std::string(name) + ": the development"), std::string::npos) << name;
    }
    const std::string script = InstallScript(allowed);
    EXPECT_NE(
        ReadText(allowed + "/kel/keluninst/keluninsthelper/cmake_install.cmake").find("keluninsthelper"),
        std::string::npos);                                // the rules are there ...
    EXPECT_EQ(script.find("Refusing"), std::string::npos); // ... and nothing refuses
}
