// The command-line convention every tool of the project follows: getopt_long parsing (with
// --opt=value, --opt value and "--"), --help on standard output with status 0, --version from
// the project's version, usage errors on standard error with status 2, and error lines
// "<tool>: <what>: <system's error text>" on standard error.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kel {
namespace tool {

inline constexpr int kelEXIT_OK = 0;
inline constexpr int kelEXIT_USAGE = 2;
// Parse() answers this when the tool should go on.
inline constexpr int kelCONTINUE = -1;

struct kelsTOOL_OPTION {
    const char* name; // long name without "--"
    bool takesValue;
    int id; // handed to the tool's handler; any value but 0
};

struct kelsTOOL {
    const char* name;  // as it prefixes every message
    const char* usage; // synopsis lines, each beginning with the tool's name
    const char* help;  // what follows the synopsis in --help: description, options, exit statuses
};

// Called per option in command-line order; value is null for an option without one. Answers
// an empty text to accept, or the usage error to report.
using kelOptionHandler = std::function<std::string(int id, const char* value)>;

// Parses argv. Options and operands may be mixed; "--" ends the options. --help (-h) and
// --version are answered here. Returns kelCONTINUE with the operands in order, or the exit
// status the tool returns at once.
int Parse(const kelsTOOL& tool, int argc, char** argv, const std::vector<kelsTOOL_OPTION>& options,
          const kelOptionHandler& handler, std::vector<std::string>& operands);

// Messages are printed through Printable (kelToolText.h): the file names and texts from outside
// that they quote cannot drive a terminal.
// "<tool>: <message>", the synopsis and a pointer to --help, on standard error; returns 2.
int UsageError(const kelsTOOL& tool, const std::string& message);

// "<tool>: <message>" on standard error.
void Error(const kelsTOOL& tool, const std::string& message);
// The same with ": <strerror(error)>" appended when error is not 0.
void SystemError(const kelsTOOL& tool, const std::string& message, int error);

} // namespace tool
} // namespace kel
