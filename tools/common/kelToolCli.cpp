#include "kelToolCli.h"

#include "kelBuildSettings.h"
#include "kelToolText.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

namespace kel {
namespace tool {

namespace {

// Ids of the options every tool has; getopt_long answers '?' and ':' for errors.
constexpr int kHelp = 'h';
constexpr int kVersion = 0x10000;

} // namespace

int Parse(const kelsTOOL& tool, int argc, char** argv, const std::vector<kelsTOOL_OPTION>& options,
          const kelOptionHandler& handler, std::vector<std::string>& operands)
{
    std::vector<option> table;
    for (const kelsTOOL_OPTION& o : options) {
        table.push_back({o.name, o.takesValue ? required_argument : no_argument, nullptr, o.id});
    }
    table.push_back({"help", no_argument, nullptr, kHelp});
    table.push_back({"version", no_argument, nullptr, kVersion});
    table.push_back({nullptr, 0, nullptr, 0});

    // getopt keeps its state in globals: start afresh, and say nothing of our errors itself.
    optind = 0;
    opterr = 0;
    for (;;) {
        optopt = 0;
        const int id = getopt_long(argc, argv, ":h", table.data(), nullptr);
        if (id == -1) {
            break;
        }
        // The element just looked at; getopt has moved past it (an unknown letter in a cluster
        // of short options excepted, which optopt names).
        const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        if (id == '?') {
            const bool letter = optopt > 0 && optopt < 0x100;
            return UsageError(tool, "unknown option '" +
                                        (letter ? std::string("-") + static_cast<char>(optopt) : given) +
                                        "'");
        }
        if (id == ':') {
            return UsageError(tool, std::string("option '") + given + "' needs a value");
        }
        if (id == kHelp) {
            std::printf("usage: %s\n%s", tool.usage, tool.help);
            return std::fflush(stdout) == 0 ? kelEXIT_OK : 1;
        }
        if (id == kVersion) {
            // The product too: the tools of several products may be installed side by side (and
            // so the programs of two products differ, down to their build ids).
            std::printf("%s %s (%s, %s.keluninsthelper)\n", tool.name, KEL_SETTING_VERSION,
                        KEL_SETTING_PRODUCT_NAME, KEL_SETTING_VENDOR_DOMAIN);
            return std::fflush(stdout) == 0 ? kelEXIT_OK : 1;
        }
        const std::string refused = handler(id, optarg);
        if (!refused.empty()) {
            return UsageError(tool, refused);
        }
    }
    for (int i = optind; i < argc; ++i) {
        operands.emplace_back(argv[i]);
    }
    return kelCONTINUE;
}

int UsageError(const kelsTOOL& tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nusage: %s\nTry '%s --help' for more information.\n", tool.name,
                 Printable(message).c_str(), tool.usage, tool.name);
    return kelEXIT_USAGE;
}

void Error(const kelsTOOL& tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", tool.name, Printable(message).c_str());
}

void SystemError(const kelsTOOL& tool, const std::string& message, int error)
{
    if (error == 0) {
        Error(tool, message);
    } else {
        std::fprintf(stderr, "%s: %s: %s\n", tool.name, Printable(message).c_str(), std::strerror(error));
    }
}

} // namespace tool
} // namespace kel
