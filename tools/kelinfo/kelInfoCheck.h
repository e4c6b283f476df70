// kelinfo check: why the helper would refuse, one line per check.
#pragma once

#include <string>

// Prints the helper's checks of productDir ("" = the compiled-in product folder) and its
// service; quiet prints only what is not ok. 0 when the helper would serve the genuine client,
// 1 when it would refuse.
int kelfRunInfoCheck(const std::string& productDir, bool quiet);
