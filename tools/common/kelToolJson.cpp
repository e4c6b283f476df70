#include "kelToolJson.h"

#include "kelToolText.h"

#include <cstdio>

namespace kel {
namespace tool {

nlohmann::json JsonText(const std::string& text)
{
    return Printable(text);
}

bool PrintJson(const nlohmann::json& object)
{
    // Every string is well-formed UTF-8 already; replacing is only the rule that never throws.
    const std::string line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::printf("%s\n", line.c_str()) >= 0 && std::fflush(stdout) == 0;
}

} // namespace tool
} // namespace kel
