// Running the package and ELF tools from the packaging tests.
#pragma once

#include "yxTestRunTool.h"

#include <string>
#include <vector>

namespace pkgtest {

using Run = yxsToolRun;

// Runs argv[0] found on PATH.
inline Run Command(const std::vector<std::string>& argv)
{
    if (argv.empty()) {
        return Run{};
    }
    return yxfRunTool(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), true);
}

// Whether a program of that name is on PATH.
inline bool HaveTool(const std::string& name)
{
    return Command({"sh", "-c", "command -v \"$0\" >/dev/null", name}).status == 0;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace pkgtest
