// Making an information file from a folder tree: shared by kelinfo create and the demo's
// sandbox builder.
#pragma once

#include "kelcUtil.h"

#include <string>
#include <utility>
#include <vector>

namespace kel {
namespace tool {

struct kelsCREATE_REQUEST {
    std::string root;   // the product folder as it will be installed
    std::string output; // where the information file goes; skipped when it lies in root
    // (program, subfolder of root): folders at or below the subfolder belong to the program.
    std::vector<std::pair<std::string, std::string>> programs;
    std::string version = "0001.0000.0000.0000";
};

// Why a step failed: a sentence, and the system's error number where one applies (else 0).
struct kelsCREATE_ERROR {
    std::string message;
    int error = 0;
    bool input = false; // the tree could not be read (else the output could not be written)
};

// One record per regular file under root (symbolic links and special files are left out),
// sorted by folder and name, each with its SHA-256. A folder belongs to the program of the
// longest matching subfolder; otherwise to its first path component, and files directly in
// root to root's own name. Records carry no version of their own. On failure error (may be
// null) gets why; it is left alone on success.
bool GatherRecords(const kelsCREATE_REQUEST& request, std::vector<kel::cmn::kelsFILE_RECORD>& out,
                   kelsCREATE_ERROR* error = nullptr);

// Gathers the records and writes the encrypted information file through util. On failure error
// (may be null) gets why, and whether the tree or the output failed; it is left alone on success.
bool CreateInfoFile(kelcUtil& util, const kelsCREATE_REQUEST& request, kelsCREATE_ERROR* error = nullptr);

} // namespace tool
} // namespace kel
