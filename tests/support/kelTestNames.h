// The product's names as this build's settings give them, for tests that lay out a product
// folder or look for a file in one. No test spells them out, so that a build of other settings
// runs the same tests.
#pragma once

#include "kelBuildSettings.h"

#include <string>

namespace keltest {

// The uninstaller, the vendor module and the information file, relative to the product folder.
inline const std::string kUninstSubpath = KEL_SETTING_UNINST_SUBPATH;
inline const std::string kModuleFile = KEL_SETTING_MODULE_FILE;
inline const std::string kInfoFile = KEL_SETTING_INFO_FILE;

// The folder holding the uninstaller, relative to the product folder ("" when it lies in the
// product folder itself).
inline std::string UninstFolder()
{
    const size_t slash = kUninstSubpath.rfind('/');
    return slash == std::string::npos ? "" : kUninstSubpath.substr(0, slash);
}

// The first folder on the way from the product folder to the uninstaller.
inline std::string UninstTopFolder()
{
    return kUninstSubpath.substr(0, kUninstSubpath.find('/'));
}

// The uninstaller's file name.
inline std::string UninstFile()
{
    return kUninstSubpath.substr(kUninstSubpath.rfind('/') + 1);
}

} // namespace keltest
