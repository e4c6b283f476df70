// Machine-readable output (--json): one JSON object on one line of standard output.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace kel {
namespace tool {

// A text from outside as a JSON string: the same text the tool prints for people (Printable,
// kelToolText.h), so a value compares equal across the two outputs and never drives a terminal.
nlohmann::json JsonText(const std::string& text);

// object, compact, on one line of standard output; false when it could not be written.
bool PrintJson(const nlohmann::json& object);

} // namespace tool
} // namespace kel
