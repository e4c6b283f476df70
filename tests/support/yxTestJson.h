// Reading a tool's JSON output with a real parser: Python's json module.
#pragma once

#include "yxTestRunTool.h"

#include <string>

// Parses text (its bytes decoded as strict UTF-8) with json.loads and prints expression, a
// Python expression over the parsed value o; status 0 and the printed text when the text
// parses, a non-zero status otherwise.
inline yxsToolRun yxfPythonJson(const std::string& text, const std::string& expression)
{
    const std::string program =
        "import json, sys\n"
        "o = json.loads(sys.argv[1].encode('utf-8', 'surrogateescape').decode('utf-8'))\n"
        "print(" +
        expression + ")\n";
    return yxfRunTool("python3", {"-c", program, text}, true);
}
